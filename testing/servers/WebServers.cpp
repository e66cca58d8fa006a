/*
 * Starts Apache with mod_php, or nginx in front of a PHP-FPM pool, as child processes on loopback.
 * Each one runs from configuration text built here and written into its own folder. A constructor
 * checks that the programs exist, creates the folder, opens the way to the document root and
 * creates PHP's error log. It then writes the configuration and starts the process inside the
 * callback given to StartOnFreePort, which supplies the port. For nginx, the pool must have made
 * its socket before nginx starts, and Stop ends nginx before that pool. Log joins every log in the
 * folder for error messages.
 */
#include "servers/WebServers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <pwd.h>
#include <unistd.h>

namespace serverkit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kApacheModules = "/usr/lib/apache2/modules";

// The first file in `folder` whose name begins with `prefix` and ends with `suffix`, by the
// highest name (the newest PHP when several are installed).
std::optional<std::string> NewestFile(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    std::vector<std::string> found;
    std::error_code error;
    // With the error_code overload, a missing or unreadable folder sets `error` and gives an empty
    // loop instead of throwing, so the result is nullopt.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The strict > skips a name that is only prefix plus suffix: "libphp.so" is skipped, while
        // "libphp8.2.so" is kept.
        if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0
            && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path().string());
    }
    if (found.empty())
        return std::nullopt;
    // Every candidate shares the folder, so the string comparison of full paths comes down to the
    // file names.
    return *std::max_element(found.begin(), found.end());
}

std::optional<std::string> ModPhp()
{
    return NewestFile(kApacheModules, "libphp", ".so");
}

std::optional<std::string> PhpFpm()
{
    // An unversioned php-fpm on the search path wins. Otherwise the empty suffix lets any
    // /usr/sbin name longer than "php-fpm" match, such as "php-fpm8.2".
    if (auto plain = FindProgram("php-fpm"))
        return plain;
    return NewestFile("/usr/sbin", "php-fpm", "");
}

void WriteFile(const std::string& path, const std::string& text)
{
    // trunc means a rewrite for another port leaves nothing of the earlier text.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Writing to a stream that failed to open sets failbit as well, so this check also catches a
    // path that could not be opened.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// "name=value" as a pair; the whole text as the name when there is no "=".
std::pair<std::string, std::string> Setting(const std::string& text)
{
    // Splits at the first '=', so "a=b=c" gives name "a" and value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return {text, ""};
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// PHP's error log, made beforehand: PHP writes it as the web user, who may not create files
// in the server's folder.
std::string MakePhpErrorLog(const std::string& folder)
{
    const std::string log = folder + "/php-errors.log";
    // Append mode creates the file when it is absent and keeps anything already logged.
    std::ofstream(log, std::ios::app).close();
    // Only root can hand the file to another account. Otherwise PHP runs as this process's user,
    // who already owns it.
    if (RunningAsRoot()) {
        const passwd* account = getpwnam(WebUser().c_str());
        if (!account || chown(log.c_str(), account->pw_uid, account->pw_gid) != 0)
            throw std::runtime_error("cannot give " + log + " to " + WebUser());
    }
    return log;
}

std::string ApacheConfiguration(const std::string& documentRoot, const std::string& folder, int port,
    const std::string& modPhp, const std::string& phpErrorLog, const WebServerOptions& options)
{
    // Zero or negative workers are raised to 1, so none of the counts below can be zero.
    const std::string workers = std::to_string(std::max(1, options.workers));
    std::string text = "ServerRoot \"" + folder + "\"\n";
    text += "DefaultRuntimeDir \"" + folder + "\"\n";
    text += "PidFile \"" + folder + "/apache2.pid\"\n";
    text += "Mutex file:" + folder + " default\n";
    text += "Listen 127.0.0.1:" + std::to_string(port) + "\n";
    text += "ServerName 127.0.0.1\n";
    text += "ErrorLog \"" + folder + "/error.log\"\n";
    text += "LogLevel warn\n";
    // Apache will not serve as root, so User and Group are set only when running as root.
    // Otherwise the children keep this process's user.
    if (RunningAsRoot())
        text += "User " + WebUser() + "\nGroup " + WebUser() + "\n";
    // What a shared host offers .htaccess files: access rules, passwords, rewriting, headers.
    for (const char* module : {"mpm_prefork", "authz_core", "authz_host", "authz_user", "authn_core", "authn_file",
             "auth_basic", "access_compat", "dir", "mime", "rewrite", "headers", "setenvif", "env"})
        text += std::string("LoadModule ") + module + "_module " + kApacheModules + "/mod_" + module + ".so\n";
    // The full path found by ModPhp, because the module's file name carries the PHP version.
    text += "LoadModule php_module " + modPhp + "\n";
    // Under prefork each child serves one request at a time, so giving every limit the same value
    // caps concurrent PHP requests at `workers`. With 8, Apache starts eight children and never
    // exceeds eight. MaxConnectionsPerChild 0 keeps children from being recycled.
    text += "StartServers " + workers + "\nMinSpareServers 1\nMaxSpareServers " + workers + "\nServerLimit " + workers
        + "\nMaxRequestWorkers " + workers + "\nMaxConnectionsPerChild 0\n";
    // An empty MIME table means only these three extensions get a type.
    text += "TypesConfig /dev/null\nAddType text/html .html\nAddType text/css .css\nAddType text/plain .txt\n";
    text += "DocumentRoot \"" + documentRoot + "\"\n";
    text += "AccessFileName .htaccess\n";
    // Everything is denied by default and only the document root is granted. AllowOverride All
    // there lets its .htaccess files take effect.
    text += "<Directory />\n    AllowOverride None\n    Require all denied\n</Directory>\n";
    text += "<Directory \"" + documentRoot
        + "\">\n    Options FollowSymLinks\n    AllowOverride All\n    Require all granted\n</Directory>\n";
    // Keeps .htaccess and similar files from being served.
    text += "<Files \".ht*\">\n    Require all denied\n</Files>\n";
    text += "DirectoryIndex index.php index.html\n";
    text += "<FilesMatch \"\\.php$\">\n    SetHandler application/x-httpd-php\n</FilesMatch>\n";
    // php_admin_value cannot be changed by .htaccess or ini_set, so these error settings hold for
    // every script.
    text += "php_admin_value display_errors 0\nphp_admin_value log_errors 1\n";
    text += "php_admin_value error_log \"" + phpErrorLog + "\"\n";
    for (const std::string& setting : options.phpSettings) {
        const auto [name, value] = Setting(setting);
        // Each value is quoted, so "memory_limit=64M" becomes php_admin_value memory_limit "64M".
        text += "php_admin_value " + name + " \"" + value + "\"\n";
    }
    // Caller directives come after everything generated.
    return text + options.directives + "\n";
}

std::string FpmConfiguration(const std::string& folder, const std::string& phpErrorLog, const WebServerOptions& options)
{
    std::string text = "[global]\n";
    text += "pid = " + folder + "/php-fpm.pid\n";
    text += "error_log = " + folder + "/php-fpm.log\n";
    // The master stays in the foreground, so it remains the child that is started and stopped.
    text += "daemonize = no\n";
    text += "[counter]\n";
    if (RunningAsRoot())
        text += "user = " + WebUser() + "\ngroup = " + WebUser() + "\n";
    text += "listen = " + folder + "/php-fpm.sock\n";
    // Lets nginx workers running as another user connect to the socket.
    text += "listen.mode = 0666\n";
    // A static pool keeps exactly `workers` children, at least 1, alive.
    text += "pm = static\n";
    text += "pm.max_children = " + std::to_string(std::max(1, options.workers)) + "\n";
    text += "catch_workers_output = yes\n";
    text += "php_admin_value[display_errors] = 0\nphp_admin_value[log_errors] = 1\n";
    text += "php_admin_value[error_log] = " + phpErrorLog + "\n";
    for (const std::string& setting : options.phpSettings) {
        const auto [name, value] = Setting(setting);
        text += "php_admin_value[" + name + "] = \"" + value + "\"\n";
    }
    return text;
}

std::string NginxConfiguration(
    const std::string& documentRoot, const std::string& folder, int port, const WebServerOptions& options)
{
    // The worker count is fixed here and does not follow options.workers.
    std::string text = "daemon off;\nmaster_process on;\nworker_processes 2;\n";
    if (RunningAsRoot())
        text += "user " + WebUser() + " " + WebUser() + ";\n";
    text += "pid " + folder + "/nginx.pid;\n";
    text += "error_log " + folder + "/error.log warn;\n";
    text += "events {\n    worker_connections 1024;\n}\n";
    text += "http {\n";
    text += "    access_log off;\n";
    // Each temporary path points into `folder`, so nothing is written to the system's default
    // places.
    for (const char* kind : {"client_body", "fastcgi", "proxy", "scgi", "uwsgi"})
        text += std::string("    ") + kind + "_temp_path " + folder + "/" + kind + ";\n";
    text += "    types {\n        text/html html;\n        text/css css;\n        text/plain txt;\n    }\n";
    text += "    default_type application/octet-stream;\n";
    text += "    server {\n";
    text += "        listen 127.0.0.1:" + std::to_string(port) + ";\n";
    text += "        server_name _;\n";
    text += "        root " + documentRoot + ";\n";
    text += "        index index.php index.html;\n";
    // These sit ahead of the PHP regex location, and nginx tries regex locations in order, so a
    // refusing location given here wins.
    text += options.directives + "\n";
    // As Debian's snippets/fastcgi-php.conf and fastcgi.conf do it.
    text += "        location ~ [^/]\\.php(/|$) {\n"
            "            fastcgi_split_path_info ^(.+?\\.php)(/.*)$;\n"
            "            try_files $fastcgi_script_name =404;\n"
            "            set $path_info $fastcgi_path_info;\n"
            "            fastcgi_param PATH_INFO $path_info;\n"
            "            fastcgi_index index.php;\n"
            "            fastcgi_param SCRIPT_FILENAME $document_root$fastcgi_script_name;\n"
            "            fastcgi_param QUERY_STRING $query_string;\n"
            "            fastcgi_param REQUEST_METHOD $request_method;\n"
            "            fastcgi_param CONTENT_TYPE $content_type;\n"
            "            fastcgi_param CONTENT_LENGTH $content_length;\n"
            "            fastcgi_param SCRIPT_NAME $fastcgi_script_name;\n"
            "            fastcgi_param REQUEST_URI $request_uri;\n"
            "            fastcgi_param DOCUMENT_URI $document_uri;\n"
            "            fastcgi_param DOCUMENT_ROOT $document_root;\n"
            "            fastcgi_param SERVER_PROTOCOL $server_protocol;\n"
            "            fastcgi_param REQUEST_SCHEME $scheme;\n"
            "            fastcgi_param HTTPS $https if_not_empty;\n"
            "            fastcgi_param GATEWAY_INTERFACE CGI/1.1;\n"
            "            fastcgi_param SERVER_SOFTWARE nginx/$nginx_version;\n"
            "            fastcgi_param REMOTE_ADDR $remote_addr;\n"
            "            fastcgi_param REMOTE_PORT $remote_port;\n"
            "            fastcgi_param REMOTE_USER $remote_user;\n"
            "            fastcgi_param SERVER_ADDR $server_addr;\n"
            "            fastcgi_param SERVER_PORT $server_port;\n"
            "            fastcgi_param SERVER_NAME $server_name;\n"
            "            fastcgi_param REDIRECT_STATUS 200;\n"
            "            fastcgi_param HTTP_PROXY \"\";\n"
            "            fastcgi_pass unix:"
        + folder + "/php-fpm.sock;\n        }\n";
    text += "    }\n}\n";
    return text;
}

// Polls every 10 ms until `path` exists, giving up early once the child has exited. A crashed
// php-fpm therefore fails at once instead of after the whole limit: with 20 s, that limit is about
// 2000 checks.
bool WaitForFile(const std::string& path, std::chrono::milliseconds limit, ChildProcess& child)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path))
            return true;
        // Existence is checked first, so a file made just before the child exited still counts.
        if (!child.Running())
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

} // namespace

std::string WebUser()
{
    if (RunningAsRoot())
        return kWebUser;
    // The numeric uid is returned when the account has no passwd entry.
    const passwd* account = getpwuid(geteuid());
    return account ? account->pw_name : std::to_string(geteuid());
}

std::string WhyApacheCannotRun()
{
    // Checks run in order, so only the first missing piece is named.
    if (!FindProgram("apache2"))
        return "apache2 is not installed (Debian package apache2)";
    if (!ModPhp())
        return "mod_php is not installed (Debian package libapache2-mod-php)";
    return "";
}

std::string WhyNginxCannotRun()
{
    if (!FindProgram("nginx"))
        return "nginx is not installed (Debian package nginx)";
    if (!PhpFpm())
        return "php-fpm is not installed (Debian package php-fpm)";
    return "";
}

ApacheServer::ApacheServer(const std::string& documentRoot, const std::string& folder, const WebServerOptions& options)
    : folder_(folder)
{
    // A missing install fails before anything is created on disk.
    if (const std::string missing = WhyApacheCannotRun(); !missing.empty())
        throw std::runtime_error(missing);
    fs::create_directories(folder_);
    OpenPathTo(documentRoot);
    const std::string phpErrorLog = MakePhpErrorLog(folder_);
    const std::string configuration = folder_ + "/apache2.conf";
    // The lambda receives the port to try and writes the configuration for it before starting
    // Apache in process_.
    port_ = StartOnFreePort(process_, [&](int port) {
        // The absolute path keeps DocumentRoot from being resolved against the ServerRoot given by
        // -d.
        WriteFile(configuration,
            ApacheConfiguration(fs::absolute(documentRoot).string(), folder_, port, *ModPhp(), phpErrorLog, options));
        // Run directly, not through apache2ctl: nothing is read from /etc/apache2.
        process_.emplace(
            std::vector<std::string>{*FindProgram("apache2"), "-d", folder_, "-f", configuration, "-DFOREGROUND"},
            ChildOptions{folder_ + "/server.log", "", {"LANG=C"}});
    });
    // A zero port means Apache never came up. Log then holds what Apache and PHP wrote.
    if (port_ == 0)
        throw std::runtime_error("Apache did not start: " + Log());
}

ApacheServer::~ApacheServer()
{
    Stop();
}

void ApacheServer::Stop()
{
    // A second call, such as the destructor after an explicit Stop, finds process_ empty and does
    // nothing.
    if (process_)
        process_->Stop();
    process_.reset();
}

std::string ApacheServer::Log() const
{
    return ReadLog(folder_ + "/server.log") + ReadLog(folder_ + "/error.log") + ReadLog(folder_ + "/php-errors.log");
}

NginxServer::NginxServer(const std::string& documentRoot, const std::string& folder, const WebServerOptions& options)
    : folder_(folder)
{
    if (const std::string missing = WhyNginxCannotRun(); !missing.empty())
        throw std::runtime_error(missing);
    fs::create_directories(folder_);
    OpenPathTo(documentRoot);
    const std::string socket = folder_ + "/php-fpm.sock";
    if (socket.size() >= 100) // sun_path holds 108 bytes
        throw std::runtime_error("the folder's path is too long for PHP-FPM's socket: " + socket);
    const std::string phpErrorLog = MakePhpErrorLog(folder_);
    const std::string fpmConfiguration = folder_ + "/php-fpm.conf";
    WriteFile(fpmConfiguration, FpmConfiguration(folder_, phpErrorLog, options));
    // A socket left from an earlier run would satisfy WaitForFile at once, so it is removed before
    // php-fpm starts.
    fs::remove(socket);
    // -F keeps php-fpm in the foreground and -y names the pool file.
    fpm_.emplace(std::vector<std::string>{*PhpFpm(), "-F", "-y", fpmConfiguration},
        ChildOptions{folder_ + "/server.log", "", {}});
    // nginx starts only after the pool's socket exists, so its first PHP request has somewhere to
    // go.
    if (!WaitForFile(socket, 20s, *fpm_)) {
        fpm_.reset();
        throw std::runtime_error("PHP-FPM did not start: " + Log());
    }

    const std::string configuration = folder_ + "/nginx.conf";
    port_ = StartOnFreePort(nginx_, [&](int port) {
        WriteFile(configuration, NginxConfiguration(fs::absolute(documentRoot).string(), folder_, port, options));
        // -p makes the folder nginx's prefix, and -e sends its startup error log there before the
        // configuration is read.
        nginx_.emplace(std::vector<std::string>{*FindProgram("nginx"), "-p", folder_, "-c", configuration, "-e",
                           folder_ + "/error.log"},
            ChildOptions{folder_ + "/server.log", "", {}});
    });
    // A zero port means nginx never came up, so the pool is stopped before the error is thrown.
    if (port_ != 0)
        return;
    fpm_.reset();
    throw std::runtime_error("nginx did not start: " + Log());
}

NginxServer::~NginxServer()
{
    Stop();
}

void NginxServer::Stop()
{
    if (nginx_)
        nginx_->Stop();
    nginx_.reset();
    if (fpm_)
        fpm_->Stop();
    fpm_.reset();
}

std::string NginxServer::Log() const
{
    return ReadLog(folder_ + "/server.log") + ReadLog(folder_ + "/error.log") + ReadLog(folder_ + "/php-fpm.log")
        + ReadLog(folder_ + "/php-errors.log");
}

} // namespace serverkit
