// The messages between the program and its probe helper: what goes in comes out, and a message
// cut short or out of range is refused, never read past its end.
#include "probe/probe_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvelin {
namespace {

// Builds a message of two entries that sit at awkward edges: a path holding a space, a comma and a
// newline, then a 4096-byte path with no device name. Slot 25 is the highest the reader takes,
// since the last test has 26 refused.
std::string TwoRequests() {
  std::string message;
  BeginRequests(message, {7, 1000});
  AddRequest(message, 3, {"/mnt/my disk,\n2", 42, "/dev/sdb1"});
  AddRequest(message, 25, {std::string(4096, 'x'), 0, {}});
  return message;
}

// Builds one answer with most fields filled and one that is nearly all defaults. INT64_MAX and an
// identifier with its top bit set would come back changed if a field were carried in fewer than 64
// bits.
std::string TwoAnswers() {
  MountProbeResult measured;
  measured.reachCode = 0;
  measured.sizesRead = true;
  measured.totalBytes = INT64_MAX;
  measured.freeBytes = 12345;
  measured.allFreeBytes = 23456;
  measured.fileSystemId = 0xFEDCBA9876543210u;
  measured.namesAsked = true;
  measured.label = "USB DISK";
  measured.uuid = "1234-ABCD";
  MountProbeResult gone;
  gone.rootMissing = true;
  gone.reachCode = 3;
  std::string message;
  // The header's second number, 9, is a slot without an entry of its own; only slots 2 and 8 are
  // answered, so the two are independent.
  BeginAnswers(message, {7, 9});
  AddAnswer(message, 2, measured);
  AddAnswer(message, 8, gone);
  return message;
}

TEST(ProbeMessages, RequestsComeOutAsTheyWentIn) {
  const std::string message = TwoRequests();
  ProbeMessageReader reader(message);
  ProbeRequestHeader header;
  ASSERT_TRUE(reader.ReadHeader(header));
  EXPECT_EQ(header.serial, 7u);
  EXPECT_EQ(header.stallLimitMs, 1000u);
  int slot = -1;
  MountProbeRequest request;
  ASSERT_TRUE(reader.ReadRequest(slot, request));
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(request.target, "/mnt/my disk,\n2");
  EXPECT_EQ(request.mountId, 42);
  EXPECT_EQ(request.namesDevice, "/dev/sdb1");
  // The same slot and request variables are filled again on purpose: "/dev/sdb1" from the first
  // entry must give way to the empty name of the second.
  ASSERT_TRUE(reader.ReadRequest(slot, request));
  EXPECT_EQ(slot, 25);
  EXPECT_EQ(request.target, std::string(4096, 'x'));
  EXPECT_EQ(request.namesDevice, "");
  // A false return alone does not say why reading stopped. At the end of a good message Broken()
  // stays false, and that is what tells the end from damage.
  EXPECT_FALSE(reader.ReadRequest(slot, request));
  EXPECT_FALSE(reader.Broken());
}

TEST(ProbeMessages, PathLookUpsInodesAndReadOnlyComeOutAsTheyWentIn) {
  std::string message;
  BeginRequests(message, {3, 500});
  // The ".." and the link name must travel untouched, as the message carries the path as text and
  // does not resolve it.
  AddRequest(message, 0, {"/srv/link/../data", 0, {}, ProbeKind::kPath});
  ProbeMessageReader requests(message);
  ProbeRequestHeader requestHeader;
  ASSERT_TRUE(requests.ReadHeader(requestHeader));
  int slot = -1;
  MountProbeRequest request;
  ASSERT_TRUE(requests.ReadRequest(slot, request));
  EXPECT_EQ(request.kind, ProbeKind::kPath);
  EXPECT_EQ(request.target, "/srv/link/../data");
  // A kind this build does not know makes the message broken.
  message.back() = 7;
  // The overwrite above relies on the entry's kind being stored at the very end of the message. If
  // a field is ever written after it, that byte would belong to something else. The header still
  // reads; only the entry is refused.
  ProbeMessageReader unknown(message);
  ASSERT_TRUE(unknown.ReadHeader(requestHeader));
  EXPECT_FALSE(unknown.ReadRequest(slot, request));
  EXPECT_TRUE(unknown.Broken());

  MountProbeResult found;
  found.resolvedPath = "/mnt/data";
  found.pathDevice = 0x0801;
  found.files = 1000;
  found.filesFree = 7;
  found.readOnly = true;
  MountProbeResult missing;
  missing.pathError = 2;
  // The string still holds the altered request here, so the answers can be read only if
  // BeginAnswers replaces the old content instead of adding to it. A stalled slot of -1 is
  // accepted, unlike the 26 in the last test.
  BeginAnswers(message, {3, -1});
  AddAnswer(message, 0, found);
  AddAnswer(message, 1, missing);
  ProbeMessageReader answers(message);
  ProbeAnswerHeader answerHeader;
  ASSERT_TRUE(answers.ReadHeader(answerHeader));
  MountProbeResult result;
  ASSERT_TRUE(answers.ReadAnswer(slot, result));
  EXPECT_EQ(result.resolvedPath, "/mnt/data");
  EXPECT_EQ(result.pathDevice, 0x0801u);
  EXPECT_EQ(result.files, 1000);
  EXPECT_EQ(result.filesFree, 7);
  EXPECT_TRUE(result.readOnly);
  EXPECT_EQ(result.pathError, 0);
  ASSERT_TRUE(answers.ReadAnswer(slot, result));
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(result.pathError, 2);
  // The result object still held readOnly = true from the first answer, so this fails if
  // ReadAnswer leaves a field as it was.
  EXPECT_FALSE(result.readOnly);
  EXPECT_FALSE(answers.ReadAnswer(slot, result));
  EXPECT_FALSE(answers.Broken());
}

TEST(ProbeMessages, AnswersComeOutAsTheyWentIn) {
  const std::string message = TwoAnswers();
  ProbeMessageReader reader(message);
  ProbeAnswerHeader header;
  ASSERT_TRUE(reader.ReadHeader(header));
  EXPECT_EQ(header.serial, 7u);
  EXPECT_EQ(header.stalledSlot, 9);
  int slot = -1;
  MountProbeResult result;
  ASSERT_TRUE(reader.ReadAnswer(slot, result));
  EXPECT_EQ(slot, 2);
  EXPECT_TRUE(result.sizesRead);
  EXPECT_FALSE(result.rootMissing);
  EXPECT_EQ(result.totalBytes, INT64_MAX);
  EXPECT_EQ(result.freeBytes, 12345);
  EXPECT_EQ(result.allFreeBytes, 23456);
  EXPECT_EQ(result.fileSystemId, 0xFEDCBA9876543210u);
  EXPECT_TRUE(result.namesAsked);
  EXPECT_EQ(result.label, "USB DISK");
  EXPECT_EQ(result.uuid, "1234-ABCD");
  ASSERT_TRUE(reader.ReadAnswer(slot, result));
  EXPECT_EQ(slot, 8);
  EXPECT_TRUE(result.rootMissing);
  EXPECT_FALSE(result.sizesRead);
  EXPECT_EQ(result.reachCode, 3);
  EXPECT_EQ(result.label, "");
  EXPECT_FALSE(reader.ReadAnswer(slot, result));
  EXPECT_FALSE(reader.Broken());
}

// Reads a whole message of either kind; false when the reader refused it.
bool ReadsWhole(const std::string& message, bool requests) {
  ProbeMessageReader reader(message);
  int slot = 0;
  if (requests) {
    ProbeRequestHeader header;
    MountProbeRequest request;
    if (!reader.ReadHeader(header)) return false;
    // The loop body is empty because only the way it ends matters: a clean end and a refused entry
    // both stop it, and Broken() below separates them.
    while (reader.ReadRequest(slot, request)) {
    }
  } else {
    ProbeAnswerHeader header;
    MountProbeResult result;
    if (!reader.ReadHeader(header)) return false;
    while (reader.ReadAnswer(slot, result)) {
    }
  }
  return !reader.Broken();
}

TEST(ProbeMessages, AMessageCutShortIsRefused) {
  for (const bool requests : {true, false}) {
    const std::string whole = requests ? TwoRequests() : TwoAnswers();
    ASSERT_TRUE(ReadsWhole(whole, requests));
    std::vector<std::size_t> accepted;
    // Cuts at each length from 0 to one byte less than the whole; the full length was checked just
    // before. Lengths are collected instead of checked one by one because two of them are rightly
    // accepted.
    for (std::size_t length = 0; length < whole.size(); ++length)
      if (ReadsWhole(whole.substr(0, length), requests)) accepted.push_back(length);
    // Only where a whole entry ends (after the header, after the first entry) is a shorter message whole.
    EXPECT_EQ(accepted.size(), 2u) << requests;
  }
}

// Reading each kind as the other must fail, so the message itself has to tell its kind. The slot
// limit holds in two places: in an entry, and in the answer header, where 26 is refused although
// no entry follows.
TEST(ProbeMessages, AWrongKindOrASlotOutOfRangeIsRefused) {
  EXPECT_FALSE(ReadsWhole(TwoAnswers(), true));
  EXPECT_FALSE(ReadsWhole(TwoRequests(), false));
  std::string message;
  BeginRequests(message, {1, 1});
  AddRequest(message, 26, {"/", 0, {}});
  EXPECT_FALSE(ReadsWhole(message, true));
  BeginAnswers(message, {1, 26});
  EXPECT_FALSE(ReadsWhole(message, false));
}

}  // namespace
}  // namespace quarvelin
