// How the checks' status 4 combines with the others: a read failure or an
// unknown kind outweighs it, whichever comes first.
#include <gtest/gtest.h>

#include "listing/status.h"

namespace {

struct combination {
    int so_far;
    int next;
    int combined;
};

TEST(CheckStatus, ReadFailuresAndUnknownKindsOutweighProblems) {
    const combination cases[] = {
        {STATUS_LISTED, STATUS_PROBLEMS, STATUS_PROBLEMS},
        {STATUS_PROBLEMS, STATUS_LISTED, STATUS_PROBLEMS},
        {STATUS_PROBLEMS, STATUS_PASSED_OVER, STATUS_PROBLEMS},
        {STATUS_READ_FAILED, STATUS_PROBLEMS, STATUS_READ_FAILED},
        {STATUS_UNSUPPORTED, STATUS_PROBLEMS, STATUS_UNSUPPORTED},
        {STATUS_PROBLEMS, STATUS_READ_FAILED, STATUS_READ_FAILED},
        {STATUS_PROBLEMS, STATUS_UNSUPPORTED, STATUS_UNSUPPORTED},
        // Without problems the last failure stays the run's.
        {STATUS_READ_FAILED, STATUS_UNSUPPORTED, STATUS_UNSUPPORTED},
        {STATUS_UNSUPPORTED, STATUS_READ_FAILED, STATUS_READ_FAILED},
        {STATUS_READ_FAILED, STATUS_LISTED, STATUS_READ_FAILED},
    };
    for (const combination& c : cases) {
        EXPECT_EQ(combined_status(c.so_far, c.next), c.combined) << c.so_far << " then " << c.next;
    }
}

}  // namespace
