/*
 * Runs a small HTTP server for tests on a background thread that takes one loopback connection at
 * a time. For each connection it reads a request until the headers and Content-Length bytes of
 * body have arrived, and records that request. It then waits the set delay, answers with the fixed
 * status and an empty body, and waits for the client to close before counting the connection as
 * closed. The test thread reads the recorded requests and counters through getters that take the
 * same mutex the server thread writes under.
 */
#include "TestHttpServer.h"

#include <atomic>

namespace
{
juce::String uniquePath()
{
    // The counter is shared by every server in the process, so the first server gets "server-1/",
    // the next "server-2/", and so on.
    static std::atomic<int> servers { 0 };
    return "server-" + juce::String (++servers) + "/";
}
} // namespace

TestHttpServer::TestHttpServer (int statusToSend, int delayMs)
    : juce::Thread ("TestHttpServer")
    , status (statusToSend)
    , answerDelayMs (delayMs)
    , path (uniquePath())
{
    // Port 0 lets the system pick a free port, which site() reads back from the listener.
    listener.createListener (0, "127.0.0.1");
    startThread();
}

TestHttpServer::~TestHttpServer()
{
    signalThreadShouldExit();
    // Closing the listener lets the wait for the next connection in run end, so stopThread does
    // not have to wait for a client that never comes.
    listener.close();
    stopThread (10000);
}

juce::URL TestHttpServer::site() const { return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/" + path); }

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return recorded;
}

int TestHttpServer::receivedCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) recorded.size();
}

int TestHttpServer::closedCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return closed;
}

bool TestHttpServer::hasAnswered() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return answered;
}

double TestHttpServer::firstAnswerAtMs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return answeredAtMs;
}

void TestHttpServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection == nullptr || threadShouldExit())
            return;

        serve (*connection);
    }
}

void TestHttpServer::serve (juce::StreamingSocket& connection)
{
    Request request;

    if (readRequest (connection, request))
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            recorded.push_back (request);
        }

        if (status != 0)
        {
            // The delay is slept in 10 ms steps so that destruction can cut it short; a 2000 ms
            // delay takes up to 200 steps.
            for (int waited = 0; waited < answerDelayMs && ! threadShouldExit(); waited += 10)
                juce::Thread::sleep (10);

            // Stamped before sending, so the stamp comes before anything the answer sets off.
            {
                const std::lock_guard<std::mutex> guard (lock);

                // Only the first answer sets the stamp, so firstAnswerAtMs stays the earliest one
                // however many connections follow.
                if (! answered)
                    answeredAtMs = juce::Time::getMillisecondCounterHiRes();

                answered = true;
            }

            const auto reply = "HTTP/1.1 " + juce::String (status) + " Test\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            connection.write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        }
    }

    // This is reached whether or not a request was read or answered, so every connection is
    // counted as closed, including those on a status-0 server.
    waitForClientToClose (connection);

    const std::lock_guard<std::mutex> guard (lock);
    ++closed;
}

bool TestHttpServer::readRequest (juce::StreamingSocket& connection, Request& request)
{
    juce::MemoryBlock received;
    char buffer[1024];

    for (;;)
    {
        const auto text = received.toString();
        const auto headerEnd = text.indexOf ("\r\n\r\n");

        if (headerEnd >= 0)
        {
            auto lines = juce::StringArray::fromLines (text.substring (0, headerEnd));
            int length = 0;

            for (const auto& line : lines)
                if (line.startsWithIgnoreCase ("Content-Length:"))
                    length = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

            // With the headers ending at 100, a text length of 110 and a Content-Length of 7,
            // there are 110 - 104 = 6 body characters, fewer than 7, so reading goes on.
            if (text.length() - (headerEnd + 4) >= length)
            {
                request.requestLine = lines[0];
                lines.remove (0);
                request.headerLines = lines;
                request.body = text.substring (headerEnd + 4);
                request.receivedAtMs = juce::Time::getMillisecondCounterHiRes();
                return true;
            }
        }

        // The 100 ms timeout brings the loop back to the exit check while no data arrives; a
        // negative result is a socket error.
        if (threadShouldExit() || connection.waitUntilReady (true, 100) < 0)
            return false;

        if (connection.waitUntilReady (true, 0) == 1)
        {
            const auto n = connection.read (buffer, (int) sizeof (buffer), false);

            // A read of 0 bytes or fewer means the client closed or failed before the request was
            // complete.
            if (n <= 0)
                return false;

            received.append (buffer, (size_t) n);
        }
    }
}

void TestHttpServer::waitForClientToClose (juce::StreamingSocket& connection)
{
    char buffer[256];

    while (! threadShouldExit())
    {
        const auto ready = connection.waitUntilReady (true, 50);

        // The loop returns on an error, or when a readable socket yields 0 bytes or fewer, which
        // is the client closing.
        if (ready < 0 || (ready == 1 && connection.read (buffer, (int) sizeof (buffer), false) <= 0))
            return;
    }
}
