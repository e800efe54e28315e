/*
 * Sends a set of Prometheus queries to one server at the same time over libcurl and hands back a
 * single reply. Ask reads the credential, gives each query a Transfer that SetUp configures, and
 * RunAll drives them all on one multi handle while TakeAnswerPart collects the bodies. FailureOf
 * then judges each finished transfer. The reply is all or nothing: the first failure stops the
 * run, and bodies are handed over only when no query failed.
 */
#include "cli/curl_prometheus_server.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "base/program_version.h"
#include "linux/token_file.h"

namespace quarvelin {
namespace {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiCleanup {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;
using Multi = std::unique_ptr<CURLM, MultiCleanup>;

// One query on its way: its handle, its answer as it comes, and why it failed.
struct Transfer {
  // libcurl keeps the address of this object and of its error buffer from SetUp on, so a Transfer
  // must not move while its handle is in use.
  Easy easy;
  std::string body;
  bool tooLarge = false;
  std::array<char, CURL_ERROR_SIZE> error{};
};

// Called by libcurl for each piece of an answer. Returning fewer bytes than were offered makes
// libcurl abort the transfer.
std::size_t TakeAnswerPart(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Tested before the append, so a body never grows past the limit.
  if (transfer.body.size() + bytes > kMostPrometheusAnswerBytes) {
    // libcurl reports the abort only as a write error; the flag lets FailureOf name the real
    // cause.
    transfer.tooLarge = true;
    return 0;  // ends the transfer
  }
  transfer.body.append(data, bytes);
  return bytes;
}

// The query as a form field, percent-encoded: "up == 1" becomes "query=up%20%3D%3D%201". An empty
// result means that the escaping failed, since even an empty query leaves "query=".
std::string FormOf(CURL* easy, const std::string& query) {
  std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(easy, query.data(), static_cast<int>(query.size())), curl_free);
  return escaped ? "query=" + std::string(escaped.get()) : std::string();
}

bool SetUp(Transfer& transfer, const PrometheusAsk& ask, const std::string& query, const ServerCredential* credential) {
  CURL* easy = transfer.easy.get();
  static const std::string agent = "quarvelin-drives/" + std::string(kProgramVersion);
  const std::string url = ask.serverUrl + "/api/v1/query";
  const std::string form = FormOf(easy, query);
  if (form.empty()) return false;
  // The chain stops at the first option refused. url and form are locals, which works because
  // libcurl copies string options and COPYPOSTFIELDS copies the body; plain POSTFIELDS would keep
  // a dangling pointer. Redirects are not followed, so a 3xx answer ends up as a failure with its
  // HTTP status.
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(ask.timeout.count())) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, form.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error.data()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, TakeAnswerPart) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  // A null credential skips both branches, and the request goes out without authentication.
  if (ok && credential && credential->kind == ServerCredential::Kind::kBasicAuth) {
    ok = curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_USERNAME, credential->user.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PASSWORD, credential->secret.c_str()) == CURLE_OK;
  } else if (ok && credential) {
    ok = curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BEARER) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_XOAUTH2_BEARER, credential->secret.c_str()) == CURLE_OK;
  }
  return ok;
}

// 5000 ms reads "5 s"; 1500 ms is not a whole number of seconds and stays "1500 ms".
std::string Seconds(std::chrono::milliseconds timeout) {
  const auto ms = timeout.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Why a finished transfer gives no answer; empty when it gives one. The query API answers a query
// it cannot run with 400, 422 or 503 and a JSON error, which the answer's reader reports.
std::string FailureOf(Transfer& transfer, CURLcode result, const PrometheusAsk& ask, bool& timedOut) {
  if (transfer.tooLarge) return "its answer is larger than " + std::to_string(kMostPrometheusAnswerBytes >> 20) + " MB";
  if (result == CURLE_OPERATION_TIMEDOUT) {
    timedOut = true;
    return "it did not answer within " + Seconds(ask.timeout);
  }
  // The error buffer starts zeroed, so a first character other than NUL means that libcurl wrote a
  // detailed message; otherwise its general text for the code is used.
  if (result != CURLE_OK) return transfer.error[0] != '\0' ? transfer.error.data() : curl_easy_strerror(result);
  long status = 0;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status == 200) return {};
  // The leading brace tells the API's own JSON error from, say, a proxy's HTML page with status
  // 503, which is reported by its status below.
  if ((status == 400 || status == 422 || status == 503) && transfer.body.starts_with('{')) return {};
  if (status == 401 || status == 403)
    return "it refused the request (HTTP " + std::to_string(status) + "): check the token file";
  return "it answered HTTP " + std::to_string(status);
}

void RunAll(CURLM* multi, std::vector<Transfer>& transfers, const PrometheusAsk& ask, PrometheusReply& reply) {
  const auto deadline = std::chrono::steady_clock::now() + ask.timeout;
  // Starts at 1 only to enter the loop; curl_multi_perform sets the real count.
  int running = 1;
  while (running > 0 && reply.failure.empty()) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      reply.failure = "the transfer failed";
      return;
    }
    int queued = 0;
    // Drained before running is tested, because the last transfer's result arrives in the same
    // round in which the count drops to 0.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      for (Transfer& transfer : transfers)
        if (transfer.easy.get() == message->easy_handle && reply.failure.empty())
          reply.failure = FailureOf(transfer, message->data.result, ask, reply.timedOut);
    }
    if (running == 0 || !reply.failure.empty()) break;
    // One deadline for the whole set, besides the timeout that SetUp puts on each handle.
    if (std::chrono::steady_clock::now() >= deadline) {
      reply.timedOut = true;
      reply.failure = "it did not answer within " + Seconds(ask.timeout);
      break;
    }
    // Sleeps until a socket is ready, for 200 ms at most, so that the deadline is looked at
    // regularly even when nothing arrives.
    curl_multi_poll(multi, nullptr, 0, 200, nullptr);
  }
}

}  // namespace

CurlPrometheusServer::CurlPrometheusServer() {
  // The static makes the global initialisation run once per process, however many servers are
  // constructed.
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)started;
}

void CurlPrometheusServer::Ask(const PrometheusAsk& ask, std::function<void(PrometheusReply)> done) {
  PrometheusReply reply;
  TokenFileReading token;
  // A token file that cannot be used ends the call before any request is made.
  if (!ask.tokenFile.empty()) {
    token = ReadTokenFile(ask.tokenFile);
    if (!token.problem.empty()) {
      reply.failure = token.problem;
      return done(std::move(reply));
    }
  }
  const ServerCredential* credential = ask.tokenFile.empty() ? nullptr : &token.credential;
  Multi multi(curl_multi_init());
  // Sized once and never grown: a reallocation would move the Transfers whose addresses libcurl
  // holds.
  std::vector<Transfer> transfers(ask.queries.size());
  for (std::size_t i = 0; i < transfers.size() && multi; ++i) {
    transfers[i].easy.reset(curl_easy_init());
    if (!transfers[i].easy || !SetUp(transfers[i], ask, ask.queries[i], credential) ||
        curl_multi_add_handle(multi.get(), transfers[i].easy.get()) != CURLM_OK) {
      reply.failure = "the request cannot be made";
      break;
    }
  }
  if (!multi) reply.failure = "the request cannot be made";
  if (reply.failure.empty()) RunAll(multi.get(), transfers, ask, reply);
  // Handles leave the multi handle before either is cleaned up, as libcurl requires. After a
  // failure some may still be in the middle of a transfer.
  for (Transfer& transfer : transfers)
    if (transfer.easy && multi) curl_multi_remove_handle(multi.get(), transfer.easy.get());
  // The bodies stand in the order of ask.queries, not in the order in which the answers came.
  if (reply.failure.empty())
    for (Transfer& transfer : transfers) reply.bodies.push_back(std::move(transfer.body));
  done(std::move(reply));
}

}  // namespace quarvelin
