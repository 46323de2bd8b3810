// Linked into the sandbox build of the client only: these definitions take
// the place of the production profile's at link time.
#include "core/api/route_key_settings.h"
#include "core/config/sandbox_profile.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <cstdio>

namespace vesk {
namespace {

// Read once, the first time the program needs a host: before any request
// exists, so the CA is in place for every connection.
const config::SandboxProfile& loadedProfile()
{
    static const config::SandboxProfile profile = [] {
        const QString folder = config::sandboxDataFolder();
        config::SandboxProfile read = config::readSandboxProfile(folder);
        if (!read.error.isEmpty()) {
            std::fprintf(stderr, "vesk (sandbox build): %s\n", read.error.toUtf8().constData());
            return read;
        }
        // The sandbox's CA and nothing else: this build talks to the sandbox only.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromData(read.caCertificatePem, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(tls);
        std::fprintf(stderr, "vesk (sandbox build): talking to the sandbox at %s (data %s)\n",
                     read.settings.defaultApiBaseUrl.toUtf8().constData(), folder.toUtf8().constData());
        return read;
    }();
    return profile;
}

} // namespace

namespace config {

const BuildSettings& activeBuildSettings()
{
    return loadedProfile().settings;
}

} // namespace config

const RouteKeySettings& activeRouteKeySettings()
{
    static const RouteKeySettings settings{loadedProfile().pinnedRouteKeys, QString()};
    return settings;
}

} // namespace vesk
