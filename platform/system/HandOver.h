#pragma once
// A second start hands over to the program that holds an install folder:
// it asks that program to show its window, and ends. The request is a
// connection to a socket named after the user and a hash of the folder's
// real path, in a folder that only the user can enter: $XDG_RUNTIME_DIR,
// else a folder of the user's own under HOME. A folder that is a link,
// someone else's or open to others is refused, never used or changed.
// Connecting is all a request says: nothing is read from it. Each side
// checks the other's user (SO_PEERCRED) all the same.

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

    // Listens for requests for folder, for the rest of the process, in
    // place of the socket an earlier holder left, and removes its socket
    // when the process exits; false when it cannot.
    // problem says why, or names a folder refused on the way.
    static bool listen(const std::string& folder, std::string& problem);
    // Stops listening and removes the socket, while the folder is still
    // held: the end of the holder, which may not reach the exit handlers.
    static void stop();
    // Takes, without waiting, the requests that came meanwhile and answers
    // each; how many came from this user (others are closed unanswered).
    static int takeRequests();
    // Asks the holder of folder to show itself: connects while timeoutMs
    // lasts, then waits for its answer within the same limit. problem
    // names a folder refused on the way.
    static Answer request(const std::string& folder, int64_t timeoutMs, std::string& problem);
};

}  // namespace sys
