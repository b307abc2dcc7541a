/* A scriptable stand-in for the framework library, linked into the unit tests of
 * the tool's logic: it logs every call with its arguments, returns the statuses a
 * test scripts, and delivers the records and lists a test puts in. The setting keys
 * and the conversions of names are the real library's.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_TESTS_FAKEBRELLOG_H
#define KYLOGCFG_TESTS_FAKEBRELLOG_H

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "brellog.h"

namespace fake {

// One line per library call, the name and its arguments separated by blanks:
// "brelLogCfgSetDebugLevel 3", "brelLogWriteCfg 5 112", "brelLogWritelogSetCfg 5 Default",
// "brelLogAddJVMPathSetting /opt/jvm" ("(null)" for a null text). The enumerations log
// their product alone, not the caller's capacity, which is the caller's own affair; one
// without an array, which only counts, is logged as "count brelLogGetAllOriginators 5". Formatted messages
// are logged as "message <bundle>/<table>/<number>".
extern std::vector<std::string> calls;
// The calls that begin and commit units of changes (brelLogBeginChanges,
// brelLogCommitChanges) are not among them: each is kept here with the number of calls
// logged before it, so that a test sees where the unit stands among the calls. Their status
// is scripted by name in status.
extern std::vector<std::pair<std::string, size_t>> units;
int unitCall(const char *name);

// The status each call returns, by function name. A call that is not listed returns 0,
// except brelLogWritelogSetCfg, which returns BRELLOG_LOGSET_STORED.
extern std::map<std::string, int> status;
// The status of one call with the given arguments, by its logged line; it comes before status.
extern std::map<std::string, int> callStatus;

// brelLogLookUpId: a listed name gives its id, a decimal number is its own id,
// anything else BRELLOG_ID_NOT_FOUND.
extern std::map<std::string, uint64_t> ids;

// The enumerations deliver what follows; more than the caller's capacity makes them return
// BRELLOG_TOO_MANY_RECORDS and deliver nothing, and a call without an array is told how many
// there are. Each call is logged, the one that only counts too.
// Runs after each call that only counts, so that a test can grow the store before the
// delivery that follows, as another process may.
extern std::function<void()> afterCount;
// brelLogGetAllOriginators delivers these ids.
extern std::vector<uint64_t> originators;

// brelLogGetAllProductsEx and brelLogGetAllProductPaths deliver these; a name of std::nullopt
// is delivered as null. brelLogGetAllProductPaths delivers each one's path from productPaths,
// null for a product that is not there.
extern std::vector<std::pair<uint64_t, std::optional<std::string>>> products;
extern std::map<uint64_t, std::string> productPaths;

// brelLogReadProdIDCfg and brelLogReadAllCfg deliver pointers to these records, and
// brelLogGetAllLogSets and brelLogGetLogSetsFrom the names of those that have one. Build them with originatorRecord and logSetRecord.
extern std::vector<LogCfg> records;

// What brelLogReadCfg and brelLogReadlogsetCfg copy into the caller's record (its texts
// duplicated), before they set the identity from their arguments.
extern LogCfg readRecord;

// The host-wide settings the getters deliver; std::nullopt makes them return BRELLOG_NOT_SET.
extern std::optional<std::string> jvmPath;
extern std::optional<std::string> toolsResDir;

// GetProductCfgPath delivers this path when it is set.
extern std::optional<std::string> productPath;

// What brelLogGetChanges and brelLogCheckStore deliver (texts are the test's own).
extern std::vector<BrelLogFileChange> changes;
// What brelLogGetBackups delivers (texts are the test's own).
extern std::vector<BrelLogBackup> backups;
extern std::vector<BrelLogProblem> problems;
extern uint64_t checkedProducts;

// The library statuses on which the fake catalogue's "kylogcfg" bundle has advice for the
// tool's user ("statusadvice"); none unless a test adds them. Whether it has is asked after
// every library status the tool prints and changes nothing, so the question is not logged.
extern std::set<int> advised;
// What brelLogLastFailure tells (a path of std::nullopt: nothing to say), and what
// brelLogProblemFailure tells of each problem, by its index. Neither call is logged: they
// only ask after the call before them.
struct Failure {
    std::optional<std::string> path;
    int reason = BRELLOG_REASON_NONE;
    uint64_t detail = 0;
};
extern Failure lastFailure;
extern std::map<uint64_t, Failure> problemFailures;

// Forgets every call, status, record and setting.
void reset();

// A record of defaults for an originator or a log set, its texts allocated as the library does.
LogCfg originatorRecord(uint64_t productId, uint64_t originatorId);
LogCfg logSetRecord(uint64_t productId, const char *logSetName);

// The logged calls whose line starts with prefix, in order.
std::vector<std::string> callsStartingWith(const std::string &prefix);

}  // namespace fake

#endif
