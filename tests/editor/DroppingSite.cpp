/*
 * Builds a loopback TCP listener with a backlog of 0 and fills its queue with one connection that
 * nothing accepts, so the system ignores later connection attempts to its port. If any step fails,
 * port stays or becomes 0, and the destructor closes whichever descriptors were opened.
 */
#include "DroppingSite.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

DroppingSite::DroppingSite()
{
    // Zero-initialised, so sin_port is 0: bind lets the system pick a free port, and getsockname
    // writes it back into address for the connect below.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // A backlog of 0 queues one connection; the one made here fills the queue for good,
    // since nothing ever accepts it.
    listener = socket (AF_INET, SOCK_STREAM, 0);

    if (listener < 0 || bind (listener, reinterpret_cast<sockaddr*> (&address), length) != 0 || listen (listener, 0) != 0
        || getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        return;

    port = ntohs (address.sin_port);
    queueFiller = socket (AF_INET, SOCK_STREAM, 0);

    if (queueFiller < 0 || connect (queueFiller, reinterpret_cast<sockaddr*> (&address), length) != 0)
        port = 0;
}

DroppingSite::~DroppingSite()
{
    if (queueFiller >= 0)
        close (queueFiller);

    if (listener >= 0)
        close (listener);
}

juce::URL DroppingSite::site() const { return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/"); }
