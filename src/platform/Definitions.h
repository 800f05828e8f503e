#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform {

/// What one lookup of a text gave.
struct Definition {
    enum class Outcome {
        Found,    ///< text holds the definitions
        NoMatch,  ///< the service knows no entry for the text
        Failed,   ///< the service could not be asked; text is one line that says why
    };
    Outcome outcome = Outcome::NoMatch;
    QString text;

    bool found() const { return outcome == Outcome::Found; }
    bool failed() const { return outcome == Outcome::Failed; }
};

/// One conversation with the word-definition service, kept for the lookups of one search. It never makes
/// its caller wait: a lookup is asked, and its answer comes later from the event loop.
class DefinitionSession {
  public:
    using Answer = std::function<void(const Definition&)>;

    /// Dropping the session abandons the lookup under way: its answer never comes.
    virtual ~DefinitionSession() = default;
    /// Asks for the definition of the part of the text that begins at start (counted from 0) and has
    /// length characters. The answer is called once, from the event loop, never inside this call; it may
    /// drop the session. Ask one lookup at a time: the next once the answer has come. A length of 0 finds
    /// nothing and asks nothing. Once an answer has failed the session is over: every later lookup gives
    /// the same failure without asking again, so a search never waits twice.
    virtual void TextDefinition(const QString& text, int start, int length, Answer answer) = 0;
};

/// The word-definition service: it answers from one dictionary, the first that knows the word, and finds a
/// word written with accents or ligatures under its plain letters when it knows no entry as written.
class DefinitionService {
  public:
    virtual ~DefinitionService() = default;
    /// A new conversation; nothing is asked until its first lookup.
    virtual std::unique_ptr<DefinitionSession> OpenSession() = 0;
};

/// The installed service; until one is installed, a DICT server client for the address in the
/// environment variable FOLIVANT_DICT_SERVER ("host:port"), by default 127.0.0.1 port 2628.
DefinitionService& definitions();
/// Installs the service to use (not owned; nullptr goes back to the default).
void InstallDefinitions(DefinitionService* service);

}  // namespace platform
