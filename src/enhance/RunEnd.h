#pragma once

#include <QString>

namespace pellamy {

// How a pipeline run ended, as its owner learns it on the main thread.
struct RunEnd {
    enum class Kind {
        complete,   // every result is made
        incomplete, // the run went through, but some results could not be made this time
        failed,     // the run stopped with an error
        cancelled,  // the run was asked to stop
    };
    Kind kind = Kind::complete;
    // For `incomplete` and `failed`: what to tell the player; may be empty
    // for `incomplete`.
    QString message;

    // The run was not stopped by its owner or an error: it went over everything.
    bool wentThrough() const { return kind == Kind::complete || kind == Kind::incomplete; }
};

} // namespace pellamy
