#pragma once
// The words of a batch run: its summary, its refusals and failures, the lines the batch
// converter and the window add to the summary.

#include <string>

#include "dormal/batch/batch_run.h"
#include "dormal/grid/portion_set.h"
#include "dormal/text_it/message.h"

namespace dormal {

// The first line of every failure to write a result file.
inline constexpr const char* kCannotWriteResultFile = "IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI";

// kCannotWriteResultFile / the result file ("(uscita standard)" for
// "-") / cause (error icon, "Errore").
Message resultWriteFailureMessage(const std::string& resultPath, const std::string& cause);

// Standard output that failed when the report was flushed at the end of a completed run.
Message standardOutputFailureMessage();

// The summary of a completed run: "PROCEDURA TERMINATA CON SUCCESSO:", the points, those
// outside the grid (a run between systems), and the global-model geoid heights note.
Message batchSummaryMessage(const BatchOutcome& outcome);

// The refusal of a data file without any valid point.
Message batchNoPointMessage();

// How the run ended: the summary when completed, otherwise its refusal or failure (with
// standard output partly written, it says the output is incomplete). Empty lines when a
// failed outcome tells nothing.
Message batchOutcomeMessage(const BatchOutcome& outcome);

// Adds to a completed run's summary one line per portion of the working set with the points
// it converted: "PUNTI CALCOLATI CON 0245.GK2:  12" (the portion's file name). Beyond 20
// portions, the 20 with most points (ties in set order) and "altre N porzioni: n punti".
void addPortionCounts(Message& summary, const PortionSet& set, const BatchOutcome& outcome);

// Adds the batch converter's count of the lines refused with a reading error, when any.
void addReadingErrorCount(Message& summary, const BatchOutcome& outcome);

} // namespace dormal
