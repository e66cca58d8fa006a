#pragma once

// The web servers site owners run the counter under, each started on this machine on
// loopback with a configuration of its own in a folder of its own (no system service, none
// of the system's server configuration): Apache with mod_php, which honours .htaccess as a
// shared host does, and nginx handing .php requests to a PHP-FPM pool, which knows nothing
// of .htaccess. PHP reads its own php.ini of that kind (/etc/php/*/apache2, .../fpm), as on a
// host, with display_errors off and errors logged into the server's folder.
//
// Started by root, both run PHP as WebUser() ("www-data"), as real hosts do (Apache will not
// serve as root): give what PHP must write (the SQLite folder, the counter's folder) to that
// user with GiveFolderTo. The way to the document root is opened for it on start.

#include "servers/ServerProcesses.h"

#include <optional>
#include <string>
#include <vector>

namespace serverkit {

inline constexpr const char* kWebUser = "www-data";

// The user PHP runs as under these servers: kWebUser when this process is root, else this
// process's own user.
std::string WebUser();

struct WebServerOptions {
    // PHP requests answered at once: Apache's children, the PHP-FPM pool's processes (as
    // php -S's workers).
    int workers = 8;
    // php.ini settings ("name=value") for this server only.
    std::vector<std::string> phpSettings;
    // More configuration: for Apache at the end of the server's; for nginx inside its server
    // block ahead of the PHP location, so that a location refusing some files wins.
    std::string directives;
};

// Why Apache with mod_php cannot run here ("... is not installed (Debian package ...)"), or
// empty when it can. The same for nginx with PHP-FPM.
std::string WhyApacheCannotRun();
std::string WhyNginxCannotRun();

// apache2 -DFOREGROUND with mpm_prefork and mod_php, serving `documentRoot` (AllowOverride
// All) on a free loopback port; its configuration (apache2.conf), pid, lock files and logs
// (error.log, php-errors.log) in `folder`. Throws std::runtime_error with its log when it is
// not installed or does not come up.
class ApacheServer {
public:
    ApacheServer(const std::string& documentRoot, const std::string& folder, const WebServerOptions& options = {});
    ~ApacheServer();
    ApacheServer(const ApacheServer&) = delete;
    ApacheServer& operator=(const ApacheServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool Running() { return process_ && process_->Running(); }
    // Stops it and its children (SIGTERM, as systemd does).
    void Stop();
    // Apache's error log and PHP's, for messages.
    std::string Log() const;

private:
    std::string folder_;
    int port_ = 0;
    std::optional<ChildProcess> process_;
};

// php-fpm -F with a pool of its own on a unix socket in `folder`, and nginx (daemon off) on a
// free loopback port serving `documentRoot`, .php requests (with PATH_INFO) passed to the
// pool; configurations (php-fpm.conf, nginx.conf), pids, sockets, temporary folders and logs
// (error.log, php-fpm.log, php-errors.log) in `folder`. Throws std::runtime_error with their
// logs when they are not installed or do not come up.
class NginxServer {
public:
    NginxServer(const std::string& documentRoot, const std::string& folder, const WebServerOptions& options = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool Running() { return nginx_ && nginx_->Running() && fpm_ && fpm_->Running(); }
    // Stops nginx, then the pool.
    void Stop();
    // nginx's, PHP-FPM's and PHP's logs, for messages.
    std::string Log() const;

private:
    std::string folder_;
    int port_ = 0;
    std::optional<ChildProcess> fpm_;
    std::optional<ChildProcess> nginx_;
};

} // namespace serverkit
