#include "platform/curl/CurlSftpConnection.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/FtpPath.h"
#include "platform/curl/KnownHosts.h"
#include "platform/curl/SftpListing.h"

namespace karone {
namespace {

// One way to log in, tried on a connection of its own.
struct LoginWay {
  long types = 0;        // CURLSSH_AUTH_*
  std::string keyFile;   // for CURLSSH_AUTH_PUBLICKEY
  std::string label;     // as the operator reads it
};

// A path as an argument of an SFTP request: quoted, with '"' and '\' escaped.
std::string quoted(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string homeFolder(const CurlFtpOptions& options) {
  if (!options.homeFolder.empty()) return options.homeFolder;
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

class SftpConnection final : public CurlConnection {
 public:
  SftpConnection(const CurlFtpOptions& options, const std::atomic<std::int64_t>& deadline)
      : options_(options) {
    session_.setBudget(&deadline, options.clock ? options.clock : &SystemClock::instance());
    session_.onDebug = [this](curl_infotype type, const std::string& text) { noted(type, text); };
  }
  ~SftpConnection() override { close(); }

  FtpResult connect(const FtpConnectParams& params, const ServerAddress& address,
                    std::string& home) override;
  FtpResult checkDirectory(const std::string& path) override;
  FtpResult put(const std::string& localPath, const std::string& path) override;
  FtpResult get(const std::string& path, std::string& bytes, std::size_t maxBytes) override;
  FtpResult remove(const std::string& path) override;
  FtpResult rename(const std::string& from, const std::string& to) override;
  FtpResult list(const std::string& directory, std::vector<FtpFileEntry>& entries) override;
  std::string lastResponse() const override { return lastResponse_; }
  int commandsSent() const override { return requests_; }
  int loginsMade() const override { return logins_; }
  std::optional<ServerIdentity> untrustedServer() const override { return untrusted_; }
  FtpResult trustServer(const ServerIdentity& identity) override;
  void close() override {
    session_.close();
    quoteList_.reset();
  }

 private:
  void noted(curl_infotype type, const std::string& text);
  static int hostKey(void* user, int keyType, const char* key, size_t length);
  bool checkHostKey(const std::string& blob);
  std::vector<LoginWay> loginWays(const FtpConnectParams& params, std::string& skipped) const;
  FtpResult tryLogin(const FtpConnectParams& params, const LoginWay& way, std::string& home);
  CURLcode performOnce(const std::function<void()>& setup);
  CURLcode perform(const std::function<void()>& setup);
  FtpResult failure(CURLcode code, const std::string& what) const;
  CURLcode command(const std::string& line);
  std::string url(const std::string& absolute) const {
    const std::string path = session_.escapedPath(absolute);
    return baseUrl_ + (path.empty() ? "/" : path);
  }

  const CurlFtpOptions& options_;
  CurlSession session_;
  std::string baseUrl_;   // "sftp://host:port"
  std::string hostName_;  // as known-hosts files name it
  std::string lastResponse_;
  std::string offered_;   // the methods the server offered
  int requests_ = 0;
  int logins_ = 0;
  bool loggedIn_ = false;  // during the current request
  CurlSlist quoteList_;
  std::string seenKey_;
  std::optional<ServerIdentity> untrusted_;
};

void SftpConnection::noted(curl_infotype type, const std::string& text) {
  if (type != CURLINFO_TEXT) return;
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  static const std::string methods = "SSH authentication methods available: ";
  if (line.rfind(methods, 0) == 0) offered_ = line.substr(methods.size());
  if (line == "Authentication complete") {
    ++logins_;
    loggedIn_ = true;
  }
  if (line.find("command failed") != std::string::npos) lastResponse_ = line;
}

int SftpConnection::hostKey(void* user, int, const char* key, size_t length) {
  auto* self = static_cast<SftpConnection*>(user);
  return self->checkHostKey(std::string(key, length)) ? CURLKHMATCH_OK : CURLKHMATCH_MISMATCH;
}

bool SftpConnection::checkHostKey(const std::string& blob) {
  seenKey_ = blob;
  const std::string userFile = homeFolder(options_) + "/.ssh/known_hosts";
  const HostKeyCheck check = karone::checkHostKey(
      {readTextFile(userFile), readTextFile(resolvedKnownHostsFile(options_))}, hostName_, blob);
  if (check.match == HostKeyMatch::Trusted) return true;
  ServerIdentity identity;
  identity.host = hostName_;
  identity.kind = sshKeyType(blob);
  identity.fingerprint = sshFingerprint(blob);
  identity.knownFingerprint = check.knownFingerprint;
  identity.reason = check.match == HostKeyMatch::Revoked   ? "the key is revoked"
                    : check.match == HostKeyMatch::Changed ? "the host key has changed"
                                                           : "the host key is not known";
  if (check.match == HostKeyMatch::Revoked) identity.knownFingerprint = identity.fingerprint;
  untrusted_ = std::move(identity);
  return false;
}

FtpResult SftpConnection::trustServer(const ServerIdentity& identity) {
  if (!untrusted_ || untrusted_->changed()) {
    return FtpResult::failure(FtpError::Refused, "no unknown host key to trust");
  }
  if (identity.host != untrusted_->host || identity.fingerprint != untrusted_->fingerprint) {
    return FtpResult::failure(FtpError::Refused, "the server did not show the key " +
                                                     identity.fingerprint + " (it showed " +
                                                     untrusted_->fingerprint + ")");
  }
  std::string error;
  if (!appendKnownHost(resolvedKnownHostsFile(options_), knownHostLine(hostName_, seenKey_), error)) {
    return FtpResult::failure(FtpError::LocalFile, error);
  }
  return FtpResult::success();
}

std::vector<LoginWay> SftpConnection::loginWays(const FtpConnectParams& params,
                                                std::string& skipped) const {
  if (!params.password.empty()) {
    return {{CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD, "", "password"}};
  }
  std::vector<LoginWay> ways;
  std::vector<std::string> files;
  if (!params.keyFile.empty()) {
    files.push_back(params.keyFile);
  } else {
    const char* agent = std::getenv("SSH_AUTH_SOCK");
    if (agent && *agent) ways.push_back({CURLSSH_AUTH_AGENT, "", "agent"});
    const std::string folder = homeFolder(options_) + "/.ssh/";
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
      if (access((folder + name).c_str(), R_OK) == 0) files.push_back(folder + name);
    }
  }
  for (const auto& file : files) {
    if (keyFileNeedsPassphrase(file)) {
      skipped += (skipped.empty() ? "" : ", ") + file;
    } else {
      ways.push_back({CURLSSH_AUTH_PUBLICKEY, file, "key " + file});
    }
  }
  return ways;
}

FtpResult SftpConnection::connect(const FtpConnectParams& params, const ServerAddress& address,
                                  std::string& home) {
  lastResponse_.clear();
  offered_.clear();
  untrusted_.reset();
  requests_ = 0;
  logins_ = 0;
  baseUrl_ = "sftp://" + address.host + ":" + std::to_string(params.port);
  hostName_ = knownHostName(address.host, params.port);
  std::string skipped;
  const std::vector<LoginWay> ways = loginWays(params, skipped);
  std::string tried;
  for (const auto& way : ways) {
    FtpResult r = tryLogin(params, way, home);
    if (r.ok() || r.error != FtpError::LoginFailed) return r;
    tried += (tried.empty() ? "" : ", ") + way.label;
  }
  std::string text = "the server refused the log-in of " + params.user;
  if (!offered_.empty()) text += "; it offers " + offered_;
  text += "; tried " + (tried.empty() ? std::string("nothing") : tried);
  if (!skipped.empty()) {
    text += "; not tried (protected by a passphrase that no agent holds): " + skipped;
  }
  if (ways.empty() && skipped.empty()) {
    text += " (no password, no agent and no key in " + homeFolder(options_) + "/.ssh)";
  }
  return FtpResult::failure(FtpError::LoginFailed, text);
}

FtpResult SftpConnection::tryLogin(const FtpConnectParams& params, const LoginWay& way,
                                   std::string& home) {
  CurlTimeouts timeouts{options_.connectTimeoutMs, options_.responseTimeoutMs,
                        options_.requestTimeoutMs};
  if (!session_.open("sftp", timeouts)) {
    return FtpResult::failure(FtpError::Internal, "cannot create a libcurl handle");
  }
  CURL* c = session_.curl();
  curl_easy_setopt(c, CURLOPT_USERNAME, params.user.c_str());
  if (!params.password.empty()) curl_easy_setopt(c, CURLOPT_PASSWORD, params.password.c_str());
  curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, way.types);
  if (!way.keyFile.empty()) {
    curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, way.keyFile.c_str());
    curl_easy_setopt(c, CURLOPT_SSH_PUBLIC_KEYFILE, "");  // derived from the private key
  }
  curl_easy_setopt(c, CURLOPT_SSH_HOSTKEYFUNCTION, &SftpConnection::hostKey);
  curl_easy_setopt(c, CURLOPT_SSH_HOSTKEYDATA, this);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &curlDiscard);
  CURLcode code = performOnce([&] {
    curl_easy_setopt(c, CURLOPT_URL, url("/").c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  });
  if (code == CURLE_OK && loggedIn_) {
    char* entry = nullptr;
    curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &entry);
    home = (entry && entry[0] == '/') ? joinFtpPath("/", entry) : "/";
    return FtpResult::success();
  }
  FtpResult r = code == CURLE_OK ? FtpResult::failure(FtpError::Protocol, "no login took place")
                                 : failure(code, "cannot connect to " + params.address);
  if (untrusted_) {
    r.error = untrusted_->changed() ? FtpError::HostChanged : FtpError::HostUnknown;
    r.text = "cannot connect to " + params.address + ": " + untrusted_->reason + " (" +
             untrusted_->kind + " " + untrusted_->fingerprint +
             (untrusted_->changed() && untrusted_->knownFingerprint != untrusted_->fingerprint
                  ? ", trusted: " + untrusted_->knownFingerprint
                  : std::string()) +
             ")";
  }
  close();
  return r;
}

FtpResult SftpConnection::failure(CURLcode code, const std::string& what) const {
  return FtpResult::failure(errorOfCurl(code, false), session_.errorText(code, what));
}

CURLcode SftpConnection::performOnce(const std::function<void()>& setup) {
  CURL* c = session_.curl();
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &curlDiscard);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
  session_.clearError();
  if (session_.budgetLeft() <= 0) return session_.budgetSpent();
  loggedIn_ = false;
  ++requests_;
  setup();
  return session_.run();
}

// Runs a request; when it failed because the server had dropped the idle
// connection (and no fresh log-in was made), runs it once more.
CURLcode SftpConnection::perform(const std::function<void()>& setup) {
  CURLcode code = performOnce(setup);
  const bool stale = code == CURLE_SSH || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
                     code == CURLE_GOT_NOTHING;
  if (stale && !loggedIn_ && !untrusted_) code = performOnce(setup);
  return code;
}

CURLcode SftpConnection::command(const std::string& line) {
  return perform([&] {
    quoteList_.reset(curl_slist_append(nullptr, line.c_str()));
    curl_easy_setopt(session_.curl(), CURLOPT_URL, url("/").c_str());
    curl_easy_setopt(session_.curl(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(session_.curl(), CURLOPT_QUOTE, quoteList_.get());
  });
}

FtpResult SftpConnection::checkDirectory(const std::string& path) {
  CURLcode code = perform([&] {
    curl_easy_setopt(session_.curl(), CURLOPT_URL, (url(path) + (path == "/" ? "" : "/")).c_str());
  });
  if (code != CURLE_OK) return failure(code, "cannot change to " + path);
  return FtpResult::success();
}

FtpResult SftpConnection::put(const std::string& localPath, const std::string& target) {
  std::FILE* file = std::fopen(localPath.c_str(), "rb");
  if (!file) return FtpResult::failure(FtpError::LocalFile, "cannot read " + localPath);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  CURLcode code = perform([&] {
    std::fseek(file, 0, SEEK_SET);
    curl_easy_setopt(session_.curl(), CURLOPT_URL, url(target).c_str());
    curl_easy_setopt(session_.curl(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(session_.curl(), CURLOPT_READDATA, file);
    curl_easy_setopt(session_.curl(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  });
  std::fclose(file);
  if (code != CURLE_OK) return failure(code, "cannot store " + target);
  return FtpResult::success();
}

FtpResult SftpConnection::get(const std::string& target, std::string& bytes,
                              std::size_t maxBytes) {
  CurlDownload download{&bytes, maxBytes, false};
  CURLcode code = perform([&] {
    bytes.clear();
    download.tooLarge = false;
    curl_easy_setopt(session_.curl(), CURLOPT_URL, url(target).c_str());
    curl_easy_setopt(session_.curl(), CURLOPT_WRITEFUNCTION, &CurlDownload::collect);
    curl_easy_setopt(session_.curl(), CURLOPT_WRITEDATA, &download);
  });
  if (download.tooLarge) {
    bytes.clear();
    return FtpResult::failure(FtpError::Refused, "cannot fetch " + target + ": larger than " +
                                                     std::to_string(maxBytes) + " bytes");
  }
  if (code != CURLE_OK) {
    bytes.clear();
    return failure(code, "cannot fetch " + target);
  }
  return FtpResult::success();
}

FtpResult SftpConnection::remove(const std::string& target) {
  CURLcode code = command("rm " + quoted(target));
  if (code == CURLE_OK) return FtpResult::success();
  FtpResult r = failure(code, "cannot delete " + target);
  if (code == CURLE_QUOTE_ERROR && r.text.find("No such file") != std::string::npos) {
    r.error = FtpError::NotFound;
  }
  return r;
}

FtpResult SftpConnection::rename(const std::string& from, const std::string& to) {
  CURLcode code = command("rename " + quoted(from) + " " + quoted(to));
  if (code == CURLE_OK) return FtpResult::success();
  FtpResult r = failure(code, "cannot rename " + from + " to " + to);
  if (code == CURLE_QUOTE_ERROR && r.text.find("No such file") != std::string::npos) {
    r.error = FtpError::NotFound;
  }
  return r;
}

FtpResult SftpConnection::list(const std::string& directory, std::vector<FtpFileEntry>& entries) {
  std::string text;
  CurlDownload download{&text, 64u << 20, false};
  CURLcode code = perform([&] {
    text.clear();
    download.tooLarge = false;
    curl_easy_setopt(session_.curl(), CURLOPT_URL,
                     (url(directory) + (directory == "/" ? "" : "/")).c_str());
    curl_easy_setopt(session_.curl(), CURLOPT_WRITEFUNCTION, &CurlDownload::collect);
    curl_easy_setopt(session_.curl(), CURLOPT_WRITEDATA, &download);
  });
  entries.clear();
  if (download.tooLarge) {
    return FtpResult::failure(FtpError::Refused, "cannot list " + directory + ": too long");
  }
  if (code != CURLE_OK) return failure(code, "cannot list " + directory);
  const Clock& clock = options_.clock ? *options_.clock : SystemClock::instance();
  entries = parseSftpListing(text, clock.now());
  return FtpResult::success();
}

}  // namespace

bool keyFileNeedsPassphrase(const std::string& path) {
  const std::string text = readTextFile(path);
  if (text.find("ENCRYPTED") != std::string::npos) return true;  // PEM, PKCS#8
  static const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
  const std::size_t start = text.find(begin);
  if (start == std::string::npos) return false;
  const std::size_t end = text.find("-----END", start + begin.size());
  std::string body;
  for (char c : text.substr(start + begin.size(), end - start - begin.size())) {
    if (c != '\n' && c != '\r' && c != ' ') body += c;
  }
  // "openssh-key-v1\0", then the cipher name as an SSH string: "none" when
  // the key is stored in the clear.
  const std::string blob = base64Decode(body);
  static const std::string magic("openssh-key-v1\0", 15);
  if (blob.compare(0, magic.size(), magic) != 0) return false;
  return sshKeyType(blob.substr(magic.size())) != "none";
}

std::unique_ptr<CurlConnection> makeCurlSftpConnection(const CurlFtpOptions& options,
                                                    const std::atomic<std::int64_t>& deadline) {
  return std::make_unique<SftpConnection>(options, deadline);
}

}  // namespace karone
