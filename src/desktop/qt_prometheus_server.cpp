/*
 * Sends the queries of one question to a Prometheus server as parallel form posts and gathers
 * their bodies into a single reply. Ask shares one Question among the handlers of its network
 * replies; Take stores the bodies by query index and counts down, and the last one to arrive calls
 * done. The first failure goes through Fail, which aborts the rest and reports it. An empty done
 * marks the question as settled, so handlers that run later report nothing.
 */
#include "desktop/qt_prometheus_server.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <vector>

#include "linux/token_file.h"

namespace quarvelin {
namespace {

// The queries of one question on their way; done is called once, with every answer or the first
// failure, and what is still on its way is then aborted.
struct Question {
  std::vector<QNetworkReply*> replies;
  std::vector<std::string> bodies;
  std::size_t left = 0;
  std::chrono::milliseconds timeout{0};
  std::function<void(PrometheusReply)> done;

  void Fail(std::string failure, bool timedOut) {
    if (!done) return;
    // done is emptied before the aborts because abort() emits finished at once: Take then runs
    // inside this loop and must find the question settled, or it would report a second failure.
    auto callback = std::move(done);
    done = nullptr;
    for (QNetworkReply* reply : replies)
      if (!reply->isFinished()) reply->abort();
    callback(PrometheusReply{std::move(failure), timedOut, {}});
  }
};

QByteArray AuthorizationOf(const ServerCredential& credential) {
  if (credential.kind == ServerCredential::Kind::kBasicAuth)
    return "Basic " + QByteArray::fromStdString(credential.user + ":" + credential.secret).toBase64();
  return "Bearer " + QByteArray::fromStdString(credential.secret);
}

std::string SecondsText(std::chrono::milliseconds timeout) {
  const auto ms = timeout.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Why the finished reply gives no answer; empty when it gives one (the query API's JSON errors
// come with 400, 422 and 503 and are read as answers).
std::string FailureOf(QNetworkReply& reply, const Question& question, bool& timedOut) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Qt reports a passed transfer timeout as a cancelled operation. The aborts made by Fail end the
  // same way, but Take returns before asking here, since done is empty by then.
  if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError) {
    timedOut = true;
    return "it did not answer within " + SecondsText(question.timeout);
  }
  if (status == 200 || ((status == 400 || status == 422 || status == 503) && reply.bytesAvailable() > 0)) return {};
  if (status == 401 || status == 403)
    return "it refused the request (HTTP " + std::to_string(status) + "): check the token file";
  if (status != 0) return "it answered HTTP " + std::to_string(status);
  // Without an HTTP status the attribute converts to 0: no response came, such as on a refused
  // connection, and Qt's own text tells why.
  return reply.errorString().toStdString();
}

void Take(QNetworkReply* reply, std::size_t index, const std::shared_ptr<Question>& question) {
  reply->deleteLater();
  if (!question->done) return;
  bool timedOut = false;
  if (std::string failure = FailureOf(*reply, *question, timedOut); !failure.empty())
    return question->Fail(std::move(failure), timedOut);
  // Replies finish in any order; the index keeps each body at the place of its query.
  question->bodies[index] = reply->readAll().toStdString();
  if (--question->left > 0) return;
  auto callback = std::move(question->done);
  question->done = nullptr;
  callback(PrometheusReply{{}, false, std::move(question->bodies)});
}

}  // namespace

void QtPrometheusServer::Ask(const PrometheusAsk& ask, std::function<void(PrometheusReply)> done) {
  TokenFileReading token;
  if (!ask.tokenFile.empty()) {
    token = ReadTokenFile(ask.tokenFile);
    // A problem with the token file is answered before Ask returns, with no request sent.
    if (!token.problem.empty()) return done(PrometheusReply{token.problem, false, {}});
  }
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  auto question = std::make_shared<Question>();
  question->bodies.resize(ask.queries.size());
  question->left = ask.queries.size();
  question->timeout = ask.timeout;
  question->done = std::move(done);
  const QUrl url(QString::fromStdString(ask.serverUrl + "/api/v1/query"));
  for (std::size_t i = 0; i < ask.queries.size(); ++i) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(ask.timeout.count()));
    if (!ask.tokenFile.empty()) request.setRawHeader("Authorization", AuthorizationOf(token.credential));
    // Percent-encoding protects the characters that mean something in a form: a+b goes out as
    // a%2Bb, where a bare plus would be read as a space.
    const QByteArray form = "query=" + QUrl::toPercentEncoding(QString::fromStdString(ask.queries[i]));
    QNetworkReply* reply = network_->post(request, form);
    question->replies.push_back(reply);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, question](qint64 received, qint64) {
      if (static_cast<std::uint64_t>(received) > kMostPrometheusAnswerBytes)
        question->Fail("its answer is larger than " + std::to_string(kMostPrometheusAnswerBytes >> 20) + " MB", false);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, i, question] { Take(reply, i, question); });
  }
}

}  // namespace quarvelin
