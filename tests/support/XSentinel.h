#pragma once

// Showing that something did not happen, on X, without waiting for time.
// The server carries out each client's requests in order, and sends the
// events they cause to each client in order; Qt then dispatches them in that
// order. So an event of our own, sent through the server after whatever
// might have had an effect, comes back behind every event that effect
// brought us: once Qt has dispatched it, there is nothing left to come.
namespace XSentinel {

// The server has carried out every request made before: this process's own,
// and another client's that has synced with it (xdotool does, as it ends).
// This process has then dispatched every event they brought it, and run the
// calls those events queued. False when no sentinel came back.
bool roundTrip();

// As roundTrip, and the window manager has dealt with everything the
// server told it before (a window mapped, say): it answers a request for a
// window's frame extents only once it gets to it, after whatever it did
// about the events before it.
bool windowManagerRoundTrip();

} // namespace XSentinel
