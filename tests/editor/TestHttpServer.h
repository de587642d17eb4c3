#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

/**
    A one-connection-at-a-time HTTP server on 127.0.0.1 that records each request and answers
    every one with the same status after a delay, or never answers at all. Each server's site
    has a path of its own, so that no answer remembered for an earlier server in the process
    (whose port the system may hand out again) can stand for this one's.
*/
class TestHttpServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String requestLine;
        juce::StringArray headerLines;
        juce::String body;
        double receivedAtMs = 0.0; // on juce::Time::getMillisecondCounterHiRes
    };

    /** A status of 0 means the server reads the request and never answers. */
    explicit TestHttpServer (int status, int answerDelayMs = 0);
    ~TestHttpServer() override;

    /** The server's root address, in the form the editor takes its web site in. */
    juce::URL site() const;

    std::vector<Request> requests() const;

    /** Connections whose request has arrived, and those the client has since closed. */
    int receivedCount() const;
    int closedCount() const;
    bool hasAnswered() const;

    /** When the first answer was about to be sent, on the clock of Request::receivedAtMs. */
    double firstAnswerAtMs() const;

private:
    void run() override;
    void serve (juce::StreamingSocket&);
    bool readRequest (juce::StreamingSocket&, Request&);
    void waitForClientToClose (juce::StreamingSocket&);

    const int status;
    const int answerDelayMs;
    const juce::String path;
    juce::StreamingSocket listener;

    mutable std::mutex lock;
    std::vector<Request> recorded;
    int closed = 0;
    bool answered = false;
    double answeredAtMs = 0.0;
};
