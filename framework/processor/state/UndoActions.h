#pragma once

#include "framework/processor/state/UndoHistory.h"

class ParamFrontEnd;

/** What each kind of undo record does to the parameter manager. None of
    these locks: the callers hold the front end's lock.

    A parameter index or map key outside the list addresses invalidParameter.
    Value lists shorter than the parameter list (a record read back from a
    stored state) are used as far as they go. */

/** Empties out and fills it with the current state of what a record of
    that type would change, stamped with the history's clock: the opposite
    of a record about to be applied. paramIndex is used by ParameterChange,
    the keys of paramSet by MultiParameterChange. Any other type gives an
    empty record of that type. */
void captureUndoRecord (ParamFrontEnd& frontEnd, UndoRecord& out, int type, int paramIndex,
                        const std::map<int, float>& paramSet);

/** Brings the manager into the state the record holds. A type outside 1..8
    and a preset selection outside the preset list do nothing. */
void applyUndoRecord (ParamFrontEnd& frontEnd, const UndoRecord& r);

/** The one-line text the editor shows for the record (it names the state
    the record would restore, so it serves undo and redo alike); empty for a
    type outside 1..8. */
juce::String describeUndoRecord (ParamFrontEnd& frontEnd, const UndoRecord& r);
