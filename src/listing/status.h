// The status of one listing, and of the run: lumbo exits with the last one
// that is not STATUS_LISTED.
#pragma once

enum listing_status {
    STATUS_LISTED = 0,        // opened, recognised and listed
    STATUS_USAGE = 1,         // the usage was shown, or an option was wrong
    STATUS_READ_FAILED = 2,   // not opened, a read or a positioning failed, or the output
    STATUS_UNSUPPORTED = 3,   // of no known kind, or a variant lumbo does not read
    STATUS_PASSED_OVER = -1,  // found by a walk and of no known kind: nothing was printed
};
