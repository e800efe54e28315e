// A history helper that rests early: it answers the first QUARVELIN_ANSWERS requests it reads
// (forecasts with none known), then says it rests without reading the rest, as a helper whose idle
// limit ends just as a request comes in.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "linux/history_messages.h"

namespace {

bool Send(const quarvelin::HistoryAnswer& answer) {
  const std::string message = quarvelin::EncodeHistoryAnswer(answer);
  return send(STDIN_FILENO, message.data(), message.size(), MSG_NOSIGNAL) >= 0;
}

}  // namespace

int main() {
  std::vector<char> buffer(1024 * 1024);
  for (int answered = 0; answered < QUARVELIN_ANSWERS; ++answered) {
    const ssize_t got = recv(STDIN_FILENO, buffer.data(), buffer.size(), 0);
    quarvelin::HistoryRequest request;
    if (got <= 0 || !quarvelin::DecodeHistoryRequest({buffer.data(), static_cast<std::size_t>(got)}, request)) return 1;
    quarvelin::HistoryAnswer answer;
    answer.ticket = request.ticket;
    answer.forecasts.resize(request.drives.size());
    if (!Send(answer)) return 1;
  }
  quarvelin::HistoryAnswer resting;
  resting.type = quarvelin::HistoryAnswerType::kResting;
  return Send(resting) ? 0 : 1;
}
