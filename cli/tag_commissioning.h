// vq-uhf encode and vq-uhf commission: GS1 EPCs made from URIs, and written into tags one at a
// time under a journal (docs/commissioning.md). Their option readers, checks and help texts
// live here beside them; options.cpp registers the two commands.
#pragma once

#include "command_line.h"
#include "options.h"

#include <string>

namespace vq::cli {

// encode
Problem readFilter(Options& o, const std::string& v);
Problem readEncodeUri(Options& o, const std::string& v);
int runEncode(const Options& o);
std::string encodeHelp();

// commission
inline constexpr double kMaxWaitSeconds = 86400.0 * 365;
Problem readTagTemplate(Options& o, const std::string& v);
Problem readSerialStart(Options& o, const std::string& v);
Problem readCount(Options& o, const std::string& v);
Problem readJournal(Options& o, const std::string& v);
Problem readWait(Options& o, const std::string& v);
Problem readAccessPasswordFile(Options& o, const std::string& v);
Problem readLedger(Options& o, const std::string& v);
Problem readDoubtTimeout(Options& o, const std::string& v);
Problem readUserData(Options& o, const std::string& v);
Problem readKillPasswordFile(Options& o, const std::string& v);
// The serials all fit the template, --lock goes with its password file (read here, before the
// port opens), --format names an output commission has.
Problem checkCommission(Options& o, const GivenOptions& given);
int runCommission(const Options& o);
std::string commissionHelp();

} // namespace vq::cli
