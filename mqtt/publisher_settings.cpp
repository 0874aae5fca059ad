#include "publisher_settings.h"

#include "broker_url.h"
#include "password.h"
#include "topics.h"

namespace vq::mqtt {

PublisherSettings publisherSettings(const PublisherArgs& args, const char* envPassword) {
    PublisherSettings s;
    const auto url = parseBrokerUrl(args.url);
    if (!url.ok) {
        s.error = url.error;
        return s;
    }
    PublisherOptions& o = s.options;
    o.broker = url.url;
    o.caFile = args.caFile.value_or("");
    o.queueCapacity = args.queue;
    o.drain = args.drain;
    // An environment password meant for another broker must not turn a login-free URL into an
    // error; a password file named on this command line is meant for this one.
    if (args.passwordFile && o.broker.user.empty()) {
        s.error = kPasswordWithoutUser;
        return s;
    }
    const auto password =
        resolvePassword(args.passwordFile, o.broker.user.empty() ? nullptr : envPassword);
    if (!password.ok) {
        s.error = password.error;
        return s;
    }
    o.password = password.password;
    s.warning = password.warning;
    // The default topic is only known once the port is open; any COM number checks the rest.
    o.readsTopic = args.topic.value_or(defaultReadsTopic(1));
    if (auto e = optionsError(o)) {
        s.error = *e;
        return s;
    }
    o.readsTopic = args.topic.value_or("");
    s.ok = true;
    return s;
}

} // namespace vq::mqtt
