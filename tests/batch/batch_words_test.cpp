// The words of the batch run's codes and of the file checks: each case gives the message the
// program has always shown, icon, title and every line.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dormal/batch/batch_run.h"
#include "dormal/io/file_checks.h"
#include "dormal/text_it/batch_words.h"
#include "dormal/text_it/error_words.h"
#include "tests/support/run_test_support.h"

namespace dormal {
namespace {

using testing::Scratch;

constexpr MessageIcon W = MessageIcon::Warning;
constexpr MessageIcon E = MessageIcon::Error;
constexpr MessageIcon I = MessageIcon::Information;
const std::string kWrite = "IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI";

Error error(ErrorCode code, std::string path = {}, std::string detail = {}, long line = 0) {
    Error e;
    e.code = code;
    e.path = std::move(path);
    e.detail = std::move(detail);
    e.line = line;
    return e;
}

TEST(BatchWords, EachCodeGivesTodaysMessage) {
    const struct Case {
        Error error;
        Message expected;
    } cases[] = {
        {error(ErrorCode::NoDataFile), {W, kAppTitle, {"NON E' STATO SELEZIONATO  ", "IL FILE DEI DATI DI INPUT"}}},
        {error(ErrorCode::NoResultFile),
         {W, kAppTitle, {"NON E' STATO INDICATO  ", "IL FILE SU CUI SCRIVERE I RISULTATI"}}},
        {error(ErrorCode::DataIsResult, "r.txt", "d.txt"),
         {W, kAppTitle, {"IL FILE DI INPUT E QUELLO  ", "DI OUTPUT SONO LO STESSO"}}},
        {error(ErrorCode::ResultIsGrid, "r.GK2", "g/0245.GK2"),
         {W,
          kAppTitle,
          {"IL FILE DEI RISULTATI E QUELLO  ", "DELLA PORZIONE DI GRIGLIA SONO LO STESSO", "FILE DEI RISULTATI: r.GK2",
           "FILE DI GRIGLIA: g/0245.GK2"}}},
        {error(ErrorCode::ResultNotRegular, "/tmp"), {E, kTitleErrore, {kWrite, "/tmp", "NON E' UN FILE ORDINARIO"}}},
        {error(ErrorCode::ResultIsInput, "a.dbf", "b.dbf"),
         {W,
          kAppTitle,
          {"IL FILE DI INPUT E QUELLO  ", "DI OUTPUT SONO LO STESSO", "FILE DEI DATI: b.dbf",
           "FILE DEI RISULTATI: a.dbf"}}},
        {error(ErrorCode::BatchNoValidPoint), {I, kAppTitle, {"IL FILE DATI NON CONTIENE", "NESSUN PUNTO VALIDO"}}},
        {error(ErrorCode::BatchTooManyPoints, "d.txt", {}, 50000),
         {W,
          kAppTitle,
          {"IL FILE DATI CONTIENE PIU' DI 50000 PUNTI:", "d.txt",
           "DIVIDERE IL FILE: NESSUN RISULTATO E' STATO SCRITTO"}}},
        {error(ErrorCode::BatchPointNotComputed, {}, "P7"),
         {E,
          kTitleErrore,
          {"IMPOSSIBILE CALCOLARE IL PUNTO P7", "IL CALCOLO HA DATO UN RISULTATO NON VALIDO",
           "ELABORAZIONE INTERROTTA: NESSUN RISULTATO E' STATO SCRITTO"}}},
        {error(ErrorCode::BatchWriterUnavailable, "r.txt"),
         {E, kTitleErrore, {kWrite, "r.txt", "SCRITTURA NON DISPONIBILE"}}},
        {error(ErrorCode::BatchWriterUnavailable, "-"),
         {E, kTitleErrore, {kWrite, "(uscita standard)", "SCRITTURA NON DISPONIBILE"}}},
        {error(ErrorCode::BatchResultWriteFailed, "r.txt", "DISCO PIENO"),
         {E, kTitleErrore, {kWrite, "r.txt", "DISCO PIENO"}}},
        {error(ErrorCode::BatchResultWriteFailed, {}, "DISCO PIENO"),
         {E, kTitleErrore, {"IMPOSSIBILE SCRIVERE I RISULTATI", "(uscita standard)", "DISCO PIENO"}}},
        {error(ErrorCode::BatchReaderUnavailable),
         {E, kTitleErrore, {"ELABORAZIONE INTERROTTA:", "LETTORE DEI DATI NON DISPONIBILE"}}},
        {error(ErrorCode::BatchOutOfMemory), {E, kTitleErrore, {"ELABORAZIONE INTERROTTA:", "MEMORIA INSUFFICIENTE"}}},
        {error(ErrorCode::BatchRunFailed, {}, "vector"), {E, kTitleErrore, {"ELABORAZIONE INTERROTTA:", "vector"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error.code));
        EXPECT_EQ(messageOf(c.error), c.expected);
    }
}

// The end of a run in words: the summary's lines by the counts, and a failure on standard
// output that had received part of the report.
TEST(BatchWords, OutcomeMessages) {
    const std::string done = "PROCEDURA TERMINATA CON SUCCESSO:";
    const std::string outside = "PUNTI NON CALCOLATI PERCHE' FUORI DALLA GRIGLIA:  2";
    const std::string global = "ATTENZIONE: QUOTE GEOIDICHE RIFERITE AL MODELLO GLOBALE";
    const std::string incomplete = "ELABORAZIONE INTERROTTA: USCITA INCOMPLETA, I RISULTATI SCRITTI SONO PARZIALI";
    const auto outcome = [](BatchStatus s, bool between, bool geoid, Error e = {}, bool partial = false) {
        BatchOutcome o;
        o.status = s;
        o.pointCount = 9;
        o.outsideCount = 2;
        o.readingErrorCount = 3;
        o.betweenSystems = between;
        o.globalGeoidHeights = geoid;
        o.error = std::move(e);
        o.partialOutput = partial;
        return o;
    };
    const struct Case {
        const char* what;
        BatchOutcome outcome;
        Message expected;
    } cases[] = {
        {"same system", outcome(BatchStatus::Completed, false, true), {I, kAppTitle, {done, "PUNTI TRATTATI:   9"}}},
        {"between systems", outcome(BatchStatus::Completed, true, false),
         {I, kAppTitle, {done, "PUNTI TRATTATI:   9", outside}}},
        {"global geoid", outcome(BatchStatus::Completed, true, true),
         {I, kAppTitle, {done, "PUNTI TRATTATI:   9", outside, global}}},
        {"point failed, output partial",
         outcome(BatchStatus::Failed, true, false, error(ErrorCode::BatchPointNotComputed, {}, "P"), true),
         {E, kTitleErrore, {"IMPOSSIBILE CALCOLARE IL PUNTO P", "IL CALCOLO HA DATO UN RISULTATO NON VALIDO", incomplete}}},
        {"write failed, output partial",
         outcome(BatchStatus::Failed, true, false, error(ErrorCode::BatchResultWriteFailed, {}, "X"), true),
         {E, kTitleErrore, {"IMPOSSIBILE SCRIVERE I RISULTATI", "(uscita standard)", "X", incomplete}}},
        {"nothing to tell", outcome(BatchStatus::Failed, true, false), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batchOutcomeMessage(c.outcome), c.expected) << c.what;
    }
    Message withCount = batchOutcomeMessage(cases[0].outcome);
    addReadingErrorCount(withCount, cases[0].outcome);
    EXPECT_EQ(withCount.lines.back(), "RIGHE SCARTATE PER ERRORI DI LETTURA:  3");
    EXPECT_EQ(standardOutputFailureMessage(),
              (Message{E, kTitleErrore,
                       {kWrite, "(uscita standard)", "SCRITTURA NON RIUSCITA", "ELABORAZIONE INTERROTTA: USCITA INCOMPLETA"}}));
}

// The checks on real files give the codes above; the names' checks in their order.
TEST(FileChecks, CodesOnFiles) {
    Scratch s;
    const std::string a = s.file("a.txt");
    const std::string grid = s.file("0245.GK2");
    std::ofstream(a) << "A 1 2\n";
    std::ofstream(grid) << "grid\n";
    std::filesystem::create_directory(s.file("dir"));
    ASSERT_EQ(::link(a.c_str(), s.file("hard.txt").c_str()), 0);
    const struct Case {
        const char* what;
        Status status;
        ErrorCode code;
        std::string detail;
    } cases[] = {
        {"nothing named", checkRunFiles("", "", {grid}), ErrorCode::NoDataFile, ""},
        {"no result", checkRunFiles(a, "", {grid}), ErrorCode::NoResultFile, ""},
        {"the same file first", checkRunFiles(grid, grid, {grid}), ErrorCode::DataIsResult, grid},
        {"the second grid of a set", checkRunFiles(a, s.file("./0245.gk2"), {"", s.file("x.GK2"), grid}),
         ErrorCode::ResultIsGrid, grid},
        {"streams", checkRunFiles("-", "-", {grid}), ErrorCode::None, ""},
        {"a new result", checkRunFiles(a, s.file("r.txt"), {grid}), ErrorCode::None, ""},
        {"a folder", checkResultPlace(s.file("dir")), ErrorCode::ResultNotRegular, ""},
        {"a device", checkResultPlace("/dev/null"), ErrorCode::ResultNotRegular, ""},
        {"a file", checkResultPlace(a), ErrorCode::None, ""},
        {"a place still free", checkResultPlace(s.file("new.txt")), ErrorCode::None, ""},
        {"a hard link of the input", checkResultNotInput({s.file("none"), a}, {s.file("r.shp"), s.file("hard.txt")}),
         ErrorCode::ResultIsInput, a},
        {"other files", checkResultNotInput({a}, {grid, s.file("r.shp")}), ErrorCode::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.status.ok(), c.code == ErrorCode::None);
        EXPECT_EQ(c.status.error().code, c.code);
        EXPECT_EQ(c.status.error().detail, c.detail);
    }
}

} // namespace
} // namespace dormal
