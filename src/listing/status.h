// The status of one listing, and of the run: lumbo exits with the last one
// that is not STATUS_LISTED, but a read failure or an unknown kind outweighs
// the checks' problems found after it.
#pragma once

enum listing_status {
    STATUS_LISTED = 0,        // opened, recognised and listed
    STATUS_USAGE = 1,         // the usage was shown, or an option was wrong
    STATUS_READ_FAILED = 2,   // not opened, a read or a positioning failed, or the output
    STATUS_UNSUPPORTED = 3,   // of no known kind, or a variant lumbo does not read
    STATUS_PROBLEMS = 4,      // listed, and the checks found a problem
    STATUS_PASSED_OVER = -1,  // found by a walk and of no known kind: nothing was printed
};

// The status of listings so far and one more, by the rule above.
inline int combined_status(int so_far, int next) {
    if (next == STATUS_LISTED || next == STATUS_PASSED_OVER) return so_far;
    if (next == STATUS_PROBLEMS && so_far != STATUS_LISTED) return so_far;
    return next;
}
