#pragma once
// A second start hands over to the program that holds an install folder:
// it asks that program to show its window, and ends. The request is a
// connection to a socket in the abstract namespace (no file, no path-length
// limit, gone with the process), named after the user and a hash of the
// folder's real path. Connecting is all a request says: nothing is read
// from it. Each side checks the other's user (SO_PEERCRED), so another
// local user can neither ask for the window nor answer in its place.

#include <cstdint>
#include <string>

namespace sys {

class HandOver {
public:
    enum Answer {
        // The holder took the request.
        ANSWERED,
        // A listener of this user took the connection but did not answer in
        // time (it takes requests once it has started).
        NO_ANSWER,
        // Nobody of this user listens for the folder.
        NO_LISTENER,
    };

    // Listens for requests for folder, for the rest of the process; false
    // with the reason when it cannot.
    static bool listen(const std::string& folder, std::string& problem);
    // Takes, without waiting, the requests that came meanwhile and answers
    // each; how many came from this user (others are closed unanswered).
    static int takeRequests();
    // Asks the holder of folder to show itself: connects while timeoutMs
    // lasts, then waits for its answer within the same limit.
    static Answer request(const std::string& folder, int64_t timeoutMs);
};

}  // namespace sys
