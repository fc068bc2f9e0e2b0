// The words of the batch library's failures, and of a run's summary.

#include "dormal/text_it/batch_words.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "area_words.h"
#include "dormal/text_it/error_words.h"

namespace dormal {

namespace {

constexpr const char* kStandardOutput = "(uscita standard)";
constexpr const char* kNothingWritten = "ELABORAZIONE INTERROTTA: NESSUN RISULTATO E' STATO SCRITTO";
constexpr const char* kOutputIncomplete = "ELABORAZIONE INTERROTTA: USCITA INCOMPLETA, I RISULTATI SCRITTI SONO PARZIALI";

Message info(std::vector<std::string> lines) {
    return Message{MessageIcon::Information, kAppTitle, std::move(lines)};
}

Message failure(std::vector<std::string> lines) {
    return Message{MessageIcon::Error, kTitleErrore, std::move(lines)};
}

// A label followed by a count written with one leading blank (the sign place of a positive number).
std::string labelledCount(const char* label, long count) {
    std::string s(label);
    s += ' ';
    s += std::to_string(count);
    return s;
}

// A run that stopped after part of the report went to standard output: whatever the
// failure, the output is incomplete; a line saying that nothing was written would be false.
void markOutputIncomplete(Message& m) {
    std::erase(m.lines, std::string(kNothingWritten));
    m.lines.emplace_back(kOutputIncomplete);
}

} // namespace

Message resultWriteFailureMessage(const std::string& resultPath, const std::string& cause) {
    return failure({kCannotWriteResultFile, resultPath == "-" ? kStandardOutput : resultPath, cause});
}

Message standardOutputFailureMessage() {
    return failure(
        {kCannotWriteResultFile, kStandardOutput, "SCRITTURA NON RIUSCITA", "ELABORAZIONE INTERROTTA: USCITA INCOMPLETA"});
}

namespace {

// What a GIS run's summary tells besides the counts: features without geometry, and the
// values and fields the result's format could not hold as they were.
void addGisLines(Message& m, const BatchOutcome& outcome) {
    if (outcome.noGeometryCount > 0) {
        m.lines.push_back("ELEMENTI SENZA GEOMETRIA:  " + std::to_string(outcome.noGeometryCount));
    }
    if (outcome.leftOutCount > 0) {
        m.lines.push_back("ELEMENTI NON SCRITTI NEL DISEGNO PERCHE' SENZA GEOMETRIA:  " +
                          std::to_string(outcome.leftOutCount));
    }
    for (const FieldChange& c : outcome.fieldChanges) {
        if (c.kind == FieldChange::Kind::Renamed) {
            m.lines.push_back("CAMPO " + c.field + " RINOMINATO " + c.newName);
            continue;
        }
        const char* what = c.kind == FieldChange::Kind::AsText ? "VALORI SCRITTI COME TESTO"
                           : c.kind == FieldChange::Kind::Cut  ? "TESTI TAGLIATI A 254 BYTE"
                                                               : "NUMERI TROPPO LUNGHI PER IL CAMPO, LASCIATI VUOTI";
        const std::string where = c.layer.empty() ? std::string() : "LIVELLO " + c.layer + ", ";
        m.lines.push_back(where + "CAMPO " + c.field + ": " + std::to_string(c.count) + " " + what);
    }
}

} // namespace

Message batchSummaryMessage(const BatchOutcome& outcome) {
    Message m = info({"PROCEDURA TERMINATA CON SUCCESSO:", labelledCount("PUNTI TRATTATI:  ", outcome.pointCount)});
    if (outcome.betweenSystems) {
        m.lines.push_back(labelledCount("PUNTI NON CALCOLATI PERCHE' FUORI DALLA GRIGLIA: ", outcome.outsideCount));
        if (outcome.globalGeoidHeights) {
            m.lines.emplace_back("ATTENZIONE: QUOTE GEOIDICHE RIFERITE AL MODELLO GLOBALE");
        }
    }
    addGisLines(m, outcome);
    return m;
}

Message batchNoPointMessage() {
    return info({"IL FILE DATI NON CONTIENE", "NESSUN PUNTO VALIDO"});
}

Message batchOutcomeMessage(const BatchOutcome& outcome) {
    Message m;
    if (outcome.status == BatchStatus::Completed) {
        return batchSummaryMessage(outcome);
    } else if (outcome.error) {
        m = messageOf(outcome.error);
    }
    if (outcome.status == BatchStatus::Failed && outcome.partialOutput) {
        markOutputIncomplete(m);
    }
    return m;
}

void addPortionCounts(Message& summary, const PortionSet& set, const BatchOutcome& outcome) {
    // Up to kListedPortions every portion in set order; beyond, those with most points (ties
    // in set order), then one line for the rest, so that a large folder does not flood it.
    constexpr std::size_t kListedPortions = 20;
    const std::size_t n = std::min(set.size(), outcome.pointsPerPortion.size());
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    if (n > kListedPortions) {
        std::stable_sort(order.begin(), order.end(), [&outcome](std::size_t a, std::size_t b) {
            return outcome.pointsPerPortion[a] > outcome.pointsPerPortion[b];
        });
    }
    long rest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        if (k >= kListedPortions) {
            rest += outcome.pointsPerPortion[i];
            continue;
        }
        const std::string& path = set.portion(i).sourcePath;
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        summary.lines.push_back("PUNTI CALCOLATI CON " + name + ":  " + std::to_string(outcome.pointsPerPortion[i]));
    }
    if (n > kListedPortions) {
        summary.lines.push_back("altre " + std::to_string(n - kListedPortions) + " porzioni: " + std::to_string(rest) +
                                " punti");
    }
}

void addReadingErrorCount(Message& summary, const BatchOutcome& outcome) {
    if (outcome.readingErrorCount > 0) {
        // One leading blank before the number, as the summary writes its counts.
        summary.lines.push_back("RIGHE SCARTATE PER ERRORI DI LETTURA:  " + std::to_string(outcome.readingErrorCount));
    }
}

namespace words {

Message batchErrorMessage(const Error& e) {
    switch (e.code) {
    case ErrorCode::BatchNoValidPoint:
        return batchNoPointMessage();
    case ErrorCode::BatchTooManyPoints:
        return Message{MessageIcon::Warning,
                       kAppTitle,
                       {"IL FILE DATI CONTIENE PIU' DI " + std::to_string(e.line) + " PUNTI:", e.path,
                        "DIVIDERE IL FILE: NESSUN RISULTATO E' STATO SCRITTO"}};
    case ErrorCode::BatchPointNotComputed:
        return failure({"IMPOSSIBILE CALCOLARE IL PUNTO " + e.detail, "IL CALCOLO HA DATO UN RISULTATO NON VALIDO",
                        kNothingWritten});
    case ErrorCode::BatchWriterUnavailable:
        return resultWriteFailureMessage(e.path, "SCRITTURA NON DISPONIBILE");
    case ErrorCode::BatchResultWriteFailed:
        if (e.path.empty()) {
            return failure({"IMPOSSIBILE SCRIVERE I RISULTATI", kStandardOutput, e.detail});
        }
        return resultWriteFailureMessage(e.path, e.detail);
    case ErrorCode::BatchReaderUnavailable:
        return failure({"ELABORAZIONE INTERROTTA:", "LETTORE DEI DATI NON DISPONIBILE"});
    case ErrorCode::BatchOutOfMemory:
        return failure({"ELABORAZIONE INTERROTTA:", "MEMORIA INSUFFICIENTE"});
    case ErrorCode::BatchRunFailed:
        return failure({"ELABORAZIONE INTERROTTA:", e.detail});
    default:
        break;
    }
    return unworded(e);
}

} // namespace words

} // namespace dormal
