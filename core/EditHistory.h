#pragma once

#include "Annotation.h"

#include <QList>

// The marks of one canvas, oldest first, and the ones taken back by undo.
struct EditHistory {
    QList<Annotation> annotations;
    QList<Annotation> undone;

    bool canUndo() const { return !annotations.isEmpty(); }
    bool canRedo() const { return !undone.isEmpty(); }

    void append(const Annotation &annotation) {
        annotations.append(annotation);
        undone.clear();
    }
    void undo() {
        if (!annotations.isEmpty())
            undone.append(annotations.takeLast());
    }
    void redo() {
        if (!undone.isEmpty())
            annotations.append(undone.takeLast());
    }
};
