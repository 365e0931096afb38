#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// On Linux desktops the clipboard is served by the program that owns it: a
// command that ended right after copying would take the copy with it. A
// handover gives what this process has on the clipboard to a process of its
// own that serves it alone and ends once another program takes the
// clipboard, as xclip and wl-copy do; this one may then end. How depends on
// the display system, one file each: on X11 a detached copy of this binary
// under the hidden verb below; on Wayland, where only a client with a
// focused window may take the clipboard through Qt, wl-copy.
//
// Nothing passes through a shell or a folder: the data is the new process's
// standard input, a descriptor of its own that no path names (a folder may
// be read-only or full, and a path could be swapped). It gets /dev/null for
// its output and errors and none of our other descriptors, so a caller that
// reads ours through any pipe sees it end when we do.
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

    // The hidden verb of the serving copy of this binary, its content on
    // standard input:
    //   stillmark serve-clipboard --png|--text [--owner WINDOW]
    static constexpr char kServeVerb[] = "serve-clipboard";
    static QString kindOption(Content::Kind kind);

    // For the serving process, before anything else: a session of its own,
    // so that the hang-up of the terminal that ran the command does not end
    // it, and the name of `program` (its argv[0]) where ps and pgrep look,
    // which would otherwise show the link it was started through.
    static void settle(const char *program);
    // The serving process, with the verb's arguments and a QGuiApplication:
    // reads its standard input to the end (a PNG, or text in UTF-8), takes
    // the clipboard with it, only from WINDOW when named, and serves it; 0
    // once the clipboard is no longer its own, whoever took or cleared it, 1
    // when there was no content or the clipboard could not be had, 2 for
    // arguments it does not know.
    static int serve(const QStringList &arguments);

protected:
    // The binary this process runs, even when another file has since taken
    // its path (an upgrade): the serving copy must be the same program.
    static QString runningBinary();
    // Starts `program` in a session of its own, under the name `name` (its
    // argv[0]), with `input` as its standard input, /dev/null for its output
    // and errors, / as its folder and no other descriptor of ours. False
    // when it could not be started.
    static bool startDetached(const QString &program, const QString &name,
                              const QStringList &arguments, const QByteArray &input);

private:
    // For the serving process: all of its standard input, which is then let
    // go (/dev/null in its place), so that no second copy of the content stays.
    static QByteArray takeStandardInput();
};
