// What makes the command line (edit 1001) good to type into one command after another: Up and
// Down recall earlier commands; as a command word is typed, a popup offers the camera's commands
// that begin with it (engine/camera_command_table), each with what it does as its tooltip; and
// when a request sent from it ends, the focus comes back to it with its text selected, so the
// next command simply replaces the last.
#pragma once

#include <QObject>
#include <QPointer>

#include "app/command_history.h"

class QKeyEvent;
class QCompleter;
class QLineEdit;

namespace tarnel {

class CommandLineAids : public QObject {
    Q_OBJECT
public:
    // Loads the history from the per-user profile unless `history` is given (tests).
    explicit CommandLineAids(QLineEdit* edit, CommandHistory* history = nullptr);
    ~CommandLineAids() override;

    // The text of the edit was posted as a request: remember it, and give the focus back to the
    // edit once the request has ended (the edit is enabled again), unless the operator has
    // clicked or typed elsewhere meanwhile.
    void Sent(const QString& command);

    CommandHistory& History() { return *m_history; }
    QCompleter* Completer() const { return m_completer; }
    bool FocusReturnPending() const { return m_pending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Recall(bool older);
    bool PopupKey(QKeyEvent* key);
    void SetPending(bool pending);

    QLineEdit* m_edit;
    QCompleter* m_completer;
    CommandHistory m_ownHistory;
    CommandHistory* m_history;
    bool m_pending = false;
};

}  // namespace tarnel
