#pragma once

// Where another user has been before us: the paths every writer of ours
// (the command line, the save panel, the autostart entry) must refuse, and
// the one it must take, laid out fresh for each case in a folder of its own.
//
// A base folder (root's, readable by all) holds three places a target can
// sit in: the writer's own folder (`home`), a folder everyone may write that
// is sticky, as /tmp is (`shared`, root's), and another user's folder that
// the writer may write too (`other`). The writer's notes.txt lives in home.
// The target is `leaf` in one of them; a leaf with a folder of its own
// (autostart/stillmark.desktop) gets that folder in each place, with the
// place's owner and mode.

#include "LocalUsers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class HostilePlace {
public:
    enum class Case {
        othersLinkInSharedFolder, // the other user's link to our notes: refused
        ourLinkInSharedFolder,    // our own link to our notes: followed
        readOnlyFile,             // our file, 0444: refused, as cp refuses it
        rootsFile,                // root's file in our folder, 0644: refused
        othersFolder,             // a new file in the other user's folder: refused
    };
    static QList<Case> cases();

    HostilePlace(Case which, const LocalUser &writer, const LocalUser &other,
                 const QString &leaf = QStringLiteral("shot.png"));

    QString name() const;
    // Empty when laid out; otherwise what failed.
    QString why() const { return m_why; }

    // The path the writer is given.
    QString target() const { return m_target; }
    // The place `leaf` is in (home, shared or other).
    QString place() const { return m_place; }
    // Where the bytes land when the write goes through.
    QString landing() const { return m_landing; }
    // What the refusal says after the path, or empty for a write that goes through.
    QString refusal() const { return m_refusal; }

    // Every name under the base folder with its kind, owner, mode and
    // contents (not those of `landing` when `withLanding` is false): what a
    // refused write must leave as it was, and a write that goes through must
    // leave but for the landing's bytes.
    QString state(bool withLanding = true) const;

private:
    QTemporaryDir m_base;
    QString m_target;
    QString m_place;
    QString m_landing;
    QString m_refusal;
    QString m_why;
};

// Lays out each case in turn (with `leaf`) and hands it to `write`, which
// writes there as `writer` and checks what it said and what landed; then
// checks the rest: a refused write leaves every name as it was, one that
// goes through changes only the landing's bytes. Skips the test where the
// users cannot be made.
void throughHostilePlaces(
    const std::function<void(const HostilePlace &place, const LocalUser &writer)> &write,
    const QString &leaf = QStringLiteral("shot.png"));

// What a command-line verb must answer to `place`: status 0 and nothing on
// its error output, or status 1 and the one line `line` (its text for the
// place's refusal).
void expectVerbAnswer(const HostilePlace &place, int status, const QByteArray &err,
                      const QString &line);
