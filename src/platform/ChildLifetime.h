#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

namespace platform {

/// Starts the process as a part of this program's life: it leads a process group of its own, which the keeper
/// knows before the program is executed, so that the end of this program, however it comes, ends the program
/// and all it started; and once the program has ended by itself, whatever it left in its group is killed too,
/// before anyone hears of its end (before its finished() reaches the connections made after this call).
/// When no keeper watches this program now, the process is started from the event loop once one does (a job
/// starts one and waits for its answer: this thread never waits); `untied` is called from the event loop
/// instead when none could be, and then nothing was started.
void StartTiedToThisProgram(QProcess& process, const QString& program, const QStringList& arguments,
                            std::function<void()> untied);

/// A start still waiting for a keeper (see StartTiedToThisProgram) never comes, nor its `untied`; whether one
/// was waiting.
bool DropPendingStart(QProcess& process);

/// Whether the process, once ended, never ran its program: its child could not tell the keeper of its group
/// (a keeper gone or stopped in that moment), so the program could have outlived this one.
bool EndedUntied(QProcess& process);

/// Kills the process with all it started (its group). Its end then comes through finished().
void KillGroup(QProcess& process);

/// Keeps the process of a stopped run, killed already, until its end has come and been collected, and then
/// deletes it: nothing waits for it. What is still kept when the application object goes is deleted then.
void LetGoOnceEnded(std::unique_ptr<QProcess> process);

/// Kills every outside program still running, each with all it started (its process group): the last step
/// of the program's end, whatever owned the runs. The programs also end by themselves when this program dies
/// without this step (a crash, SIGKILL): the keeper ends them.
void EndAllPrograms();

}  // namespace platform
