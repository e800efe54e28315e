#include "linux/path_lookup.h"

#include <poll.h>

#include <algorithm>
#include <optional>

#include "linux/probe_helper_process.h"
#include "probe/probe_messages.h"

namespace quarvelin {
namespace {

using Clock = std::chrono::steady_clock;

// A helper that reports nothing for this long past the stall limit is frozen as a whole.
constexpr auto kSilenceMargin = std::chrono::milliseconds(500);

struct Asked {
  const std::vector<std::string>& paths;
  std::vector<PathLookup>& answers;
  std::size_t next = 0;  // the first path not answered yet
};

// Takes the answers of one message; false when the helper has stalled or its message is broken.
bool TakeAnswers(std::string_view message, std::uint32_t serial, std::size_t first, Asked& asked, bool& complete) {
  ProbeMessageReader reader(message);
  ProbeAnswerHeader header;
  if (!reader.ReadHeader(header) || header.serial != serial) return false;
  int slot = 0;
  MountProbeResult result;
  while (reader.ReadAnswer(slot, result)) {
    PathLookup& answer = asked.answers[first + static_cast<std::size_t>(slot)];
    answer.state = result.pathError == 0 ? PathLookup::State::kFound : PathLookup::State::kFailed;
    answer.error = result.pathError;
    answer.resolvedPath = std::move(result.resolvedPath);
    answer.device = static_cast<dev_t>(result.pathDevice);
    asked.next = std::max(asked.next, first + static_cast<std::size_t>(slot) + 1);
  }
  if (reader.Broken()) return false;
  // A call past the stall limit: that path does not answer, and the helper is given up.
  if (header.stalledSlot >= 0) {
    asked.answers[first + static_cast<std::size_t>(header.stalledSlot)].state = PathLookup::State::kNoAnswer;
    asked.next = first + static_cast<std::size_t>(header.stalledSlot) + 1;
    return false;
  }
  complete = header.complete;
  return true;
}

// Asks one helper for the paths from asked.next on (as many as a message holds); returns when it
// has answered them all, got stuck on one, or said nothing for too long.
void AskOneHelper(ProbeHelperProcess& helper, Asked& asked, std::chrono::milliseconds stallLimit) {
  const std::size_t first = asked.next;
  const std::size_t count = std::min<std::size_t>(kProbeSlots, asked.paths.size() - first);
  std::string message;
  BeginRequests(message, {1, static_cast<std::uint32_t>(stallLimit.count())});
  MountProbeRequest request;
  request.kind = ProbeKind::kPath;
  for (std::size_t i = 0; i < count; ++i) {
    request.target = asked.paths[first + i];
    AddRequest(message, static_cast<int>(i), request);
  }
  if (!helper.Send(message)) return;
  ProbeMessageBuffer received;
  auto heardAt = Clock::now();
  for (bool complete = false; !complete;) {
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(heardAt + stallLimit + kSilenceMargin - Clock::now());
    pollfd readable{helper.Fd(), POLLIN, 0};
    if (wait.count() <= 0 || poll(&readable, 1, static_cast<int>(wait.count())) == 0) {
      asked.answers[asked.next].state = PathLookup::State::kNoAnswer;  // frozen as a whole
      ++asked.next;
      return;
    }
    std::size_t size = 0;
    const auto got = helper.TryReceive({received.data(), received.size()}, size);
    if (got == ProbeHelperProcess::Received::kEnded) return;
    if (got == ProbeHelperProcess::Received::kNothing) continue;
    heardAt = Clock::now();
    if (!TakeAnswers({received.data(), size}, 1, first, asked, complete)) return;
  }
}

}  // namespace

std::vector<PathLookup> LookUpPaths(const std::string& helperPath, const std::vector<std::string>& paths,
                                    std::chrono::milliseconds stallLimit) {
  std::vector<PathLookup> answers(paths.size());
  Asked asked{paths, answers};
  while (asked.next < paths.size()) {
    std::optional<ProbeHelperProcess> helper = ProbeHelperProcess::Start(helperPath);
    if (!helper) break;
    const std::size_t before = asked.next;
    AskOneHelper(*helper, asked, stallLimit);
    // A helper that ended without an answer is not started again for the same path.
    if (asked.next == before) ++asked.next;
    // The helper is killed here; one inside a stuck call is not waited for.
    ReapIfEnded(helper->Abandon());
  }
  return answers;
}

}  // namespace quarvelin
