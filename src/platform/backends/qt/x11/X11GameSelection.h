// One game per display: the first game owns an X selection of the display, and a later start
// finds the owner and asks it to greet the player again instead of starting a second game. The
// server gives the selection up by itself when its owner's connection closes, so a game that
// crashed leaves nothing behind that could block the next start.
#pragma once

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace tobarin {

class X11GameSelection {
public:
    enum class Outcome {
        Claimed,    // this process now holds the selection: it is the display's game
        OtherRuns,  // another game holds it and has been asked to greet again
        NoDisplay,  // no connection to $DISPLAY
    };
    // Checks and claims in one step (under a server grab), so that two starts at the same moment
    // cannot both become the game. The selection is held on a connection of its own, by an
    // unmapped input-only window, for as long as the returned object lives.
    static Outcome claim(std::unique_ptr<X11GameSelection>& held);
    ~X11GameSelection();
    X11GameSelection(const X11GameSelection&) = delete;
    X11GameSelection& operator=(const X11GameSelection&) = delete;

    // The connection's socket, to wait on for requests.
    int fd() const;
    // Takes every event that has arrived (read from the socket or already queued); the number of
    // requests to greet again among them.
    int takeRequests();

private:
    X11GameSelection(xcb_connection_t* connection, std::uint32_t window, std::uint32_t request);

    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint32_t request_;
};

}  // namespace tobarin
