#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

// On Linux desktops the clipboard is served by the program that owns it: a
// command that ended right after copying would take the copy with it. A
// handover gives what this process has on the clipboard to a process of its
// own that serves it alone and ends once another program takes the
// clipboard, as xclip and wl-copy do; this one may then end. How depends on
// the display system, one file each: on X11 a detached copy of this binary
// under the hidden verb below; on Wayland, where only a client with a
// focused window may take the clipboard through Qt, wl-copy.
//
// Nothing passes through a shell: the data goes through a private file
// (0600 in a fresh 0700 folder) that lives as long as this object, and the
// new process has /dev/null for its standard output and error, so a caller
// that reads ours through a pipe sees it end when we do.
class ClipboardHandover {
public:
    // What this process has on the clipboard: an image as its PNG, or text.
    struct Content {
        enum class Kind { png, text };
        Kind kind = Kind::png;
        QByteArray bytes; // the PNG, or the text in UTF-8
    };

    ClipboardHandover();
    virtual ~ClipboardHandover();
    ClipboardHandover(const ClipboardHandover &) = delete;
    ClipboardHandover &operator=(const ClipboardHandover &) = delete;

    // Starts the process that takes the clipboard over with `content`; false
    // when none could be started. Either way this process keeps serving the
    // clipboard until it sees another owner.
    virtual bool start(const Content &content) = 0;

    // The hidden verb of the serving copy of this binary:
    //   stillmark serve-clipboard --png|--text FILE [--owner WINDOW]
    static constexpr char kServeVerb[] = "serve-clipboard";
    static QString kindOption(Content::Kind kind);

    // For the serving process, before anything else: a session of its own,
    // so that the hang-up of the terminal that ran the command does not end it.
    static void leaveSession();
    // The serving process, with the verb's arguments and a QGuiApplication:
    // reads and removes FILE (a PNG, or text in UTF-8), takes the clipboard
    // with it, only from WINDOW when named, and serves it; 0 once another
    // program has taken the clipboard, 1 when the file or the clipboard
    // could not be had, 2 for arguments it does not know.
    static int serve(const QStringList &arguments);

protected:
    // `bytes` in a fresh private file; its path, empty when it cannot be written.
    QString privateFile(const QByteArray &bytes);
    // Starts `program` in a session of its own, standard input from `input`
    // (/dev/null when empty), its output and errors to /dev/null.
    static bool startDetached(const QString &program, const QStringList &arguments,
                              const QString &input = {});

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};
