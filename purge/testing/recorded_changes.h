// The changes a purge recorded on a FaultEnv made to USER.LST, replayed
// byte by byte beside the report as it had been flushed, for tests that the
// report leads every change.
#ifndef PURGE_TESTING_RECORDED_CHANGES_H_
#define PURGE_TESTING_RECORDED_CHANGES_H_

#include <cstddef>
#include <functional>
#include <string>

#include "common/host/testing/fault_env.h"

namespace purge::testing {

// Replays the writes and map stores of `env`'s events to the file at host
// path `path`, whose bytes were `original` before the run: `changed` is
// called for each byte whose value they change, in order, with its offset
// and standard output as last flushed before the change.
void forEachRecordedChange(
    const bbs::testing::FaultEnv& env, const std::string& path,
    std::string original,
    const std::function<void(size_t offset, const std::string& flushed)>&
        changed);

}  // namespace purge::testing

#endif  // PURGE_TESTING_RECORDED_CHANGES_H_
