/* Temporaries that must not outlive an interrupted command. build and
 * extract register the files and folders they write before moving them into
 * place; on SIGINT or SIGTERM (a console control event on Windows) the
 * handler removes what is registered and the process ends as the signal
 * would have ended it. Registration is a fixed table, so the handler needs
 * no allocation and only async-signal-safe calls. */
#ifndef QUORBELL_TEMP_CLEANUP_H
#define QUORBELL_TEMP_CLEANUP_H

#include <string>

/* Installs the handlers once; later calls do nothing. */
void installInterruptCleanup();

/* A path that is removed on interruption while the object lives. Paths
 * longer than the table holds, or registered when it is full, are simply
 * not protected. Destruction only forgets the path: removing it on the
 * ordinary way out stays the owner's job. */
class RegisteredTemporary {
public:
    explicit RegisteredTemporary(const std::string &path);
    ~RegisteredTemporary();
    RegisteredTemporary(const RegisteredTemporary &) = delete;
    RegisteredTemporary &operator=(const RegisteredTemporary &) = delete;

private:
    int slot_;
};

#endif
