// The words of the gis library's failures.

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "area_words.h"
#include "dormal/text_it/batch_words.h"
#include "dormal/convert/epsg.h"
#include "dormal/geodesy/zones.h"
#include "dormal/grid/text_encoding.h"
#include "dormal/text_it/selection_words.h"
#include "dormal/text_it/system_error.h"

namespace dormal::words {

namespace {

// A code's value and GDAL's text, as `detail` holds them (the value, a line break, the text).
std::pair<std::string, std::string> valueAndGdal(const std::string& detail) {
    const std::size_t nl = detail.find('\n');
    if (nl == std::string::npos) {
        return {detail, std::string()};
    }
    return {detail.substr(0, nl), detail.substr(nl + 1)};
}

Message warning(std::vector<std::string> lines) {
    return Message{MessageIcon::Warning, kAppTitle, std::move(lines)};
}

// "IMPOSSIBILE APRIRE IL FILE DEI DATI", the file, the cause, and GDAL's words when it said any.
Message openFailure(const Error& e, std::string cause, const std::string& gdal = {}) {
    Message m = warning({"IMPOSSIBILE APRIRE IL FILE DEI DATI", e.path, std::move(cause)});
    if (!gdal.empty()) {
        m.lines.push_back("MESSAGGIO DI GDAL: " + gdal);
    }
    return m;
}

// "ERRORE NELLA LETTURA DEL FILE DEI DATI", the file, what went wrong, GDAL's words.
Message readFailure(const Error& e, std::string what, const std::string& gdal = {}) {
    Message m = warning({"ERRORE NELLA LETTURA DEL FILE DEI DATI", e.path, std::move(what)});
    if (!gdal.empty()) {
        m.lines.push_back("MESSAGGIO DI GDAL: " + gdal);
    }
    return m;
}

// The result cannot be written: the heading, the result, what went wrong, then GDAL's text
// or else the system's error.
Message writeFailure(const Error& e, std::string what, const std::string& gdal = {}) {
    Message m{
        MessageIcon::Error, kTitleErrore, {kCannotWriteResultFile, e.path, std::move(what)}};
    if (!gdal.empty()) {
        m.lines.push_back("(GDAL: " + gdal + ")");
    } else if (e.sysErrno != 0) {
        m.lines.push_back(systemErrorText(e.sysErrno));
    }
    return m;
}

// A system error given where GDAL's text goes (the copy of a GeoPackage, the last sync).
Message writeFailureBySystem(const Error& e, std::string what) {
    Error shown = e;
    shown.sysErrno = 0;
    return writeFailure(shown, std::move(what), systemErrorText(e.sysErrno));
}

std::string notRegularCause(unsigned mode, const char* readAs) {
    const char* what = S_ISDIR(mode)                    ? "Non è un file regolare ma una cartella"
                       : S_ISFIFO(mode)                 ? "Non è un file regolare ma una pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "Non è un file regolare ma un dispositivo"
                       : S_ISSOCK(mode)                 ? "Non è un file regolare ma un socket"
                                                        : "Non è un file regolare";
    return std::string(what) + ": " + readAs + " si legge solo da un file su disco";
}

// The run's data reference in words ("EPSG:3004", or the system, kind and zone), from the
// selection as GisLayerInOtherSystem packs it in `field`.
std::string selectionWords(int packed) {
    const auto system = static_cast<RefSystem>(packed & 0xF);
    const auto kind = static_cast<CoordKind>((packed >> 4) & 0xF);
    const auto zone = static_cast<Zone>((packed >> 8) & 0xF);
    const bool fromMonteMario = ((packed >> 12) & 1) != 0;
    if (const std::optional<int> code = epsgCode(system, kind, zone, fromMonteMario)) {
        return "EPSG:" + std::to_string(*code);
    }
    std::string words(systemName(system));
    if (kind == CoordKind::Geographic) {
        return words + " GEOGRAFICHE";
    }
    const ZoneInfo zi = zoneInfo(system, zone);
    return words + " PIANE, FUSO " + (zi.valid ? asciiUpperCase(zi.text) : std::string("AUTOMATICO"));
}

Message layerInOtherSystem(const Error& e) {
    Message m = openFailure(e, "IL LIVELLO E' NEL SISTEMA " + e.detail);
    if (((e.field >> 16) & 1) != 0) {
        m.lines.push_back("CHE NON E' TRA I SISTEMI DEL PROGRAMMA,");
    }
    m.lines.push_back("NON IN QUELLO DEI DATI INDICATO: " + selectionWords(e.field));
    return m;
}

std::optional<Message> readingMessage(const Error& e) {
    const std::string n = std::to_string(e.line);
    const auto [value, gdal] = valueAndGdal(e.detail);
    switch (e.code) {
    case ErrorCode::GisLayerNotRegular:
        return openFailure(e, notRegularCause(static_cast<unsigned>(e.field), "un livello gis"));
    case ErrorCode::GisCsvNotRegular:
        return openFailure(e, notRegularCause(static_cast<unsigned>(e.field), "un file .csv"));
    case ErrorCode::GisOpenFailed:
        return openFailure(e, systemErrorText(e.sysErrno), e.detail);
    case ErrorCode::GisNotALayer:
        return openFailure(e, "GDAL NON LO LEGGE COME LIVELLO GIS", e.detail);
    case ErrorCode::GisNoLayer:
        return openFailure(e, "NESSUN LIVELLO LEGGIBILE NEL FILE", e.detail);
    case ErrorCode::GisLayerInOtherSystem:
        return layerInOtherSystem(e);
    case ErrorCode::GisHeightColumnMissing:
        return openFailure(e, "MANCA LA COLONNA DELLA QUOTA (--columns NOME,N,E,H)");
    case ErrorCode::GisColumnNotFound:
        return openFailure(e, "COLONNA NON TROVATA: " + e.detail);
    case ErrorCode::GisLayerNotFound:
        return openFailure(e, "LIVELLO NON TROVATO: " + value + " (LIVELLI DEL FILE: " + gdal + ")");
    case ErrorCode::GisCsvOpenReadFailed:
        return openFailure(e, "LETTURA NON RIUSCITA: " + systemErrorText(e.sysErrno));
    case ErrorCode::GisCsvOpenRecordTooLong:
        return openFailure(e, "RIGA " + n + " PIU' LUNGA DI " + std::to_string(e.field) + " MB");
    case ErrorCode::GisReadInPart:
        return readFailure(e, "IL FILE NON SI LEGGE PER INTERO", e.detail);
    case ErrorCode::GisReadInPartAt:
        return readFailure(e, "IL FILE NON SI LEGGE PER INTERO: ERRORE ALL'ELEMENTO " + n, e.detail);
    case ErrorCode::GisNulBytes:
        return readFailure(e, "IL FILE CONTIENE BYTE NULLI: E' DANNEGGIATO");
    case ErrorCode::GisDrawingValueMissing:
        return readFailure(e, "DISEGNO INCOMPLETO: MANCA IL VALORE DELLA RIGA " + n);
    case ErrorCode::GisDrawingNulBytes:
        return readFailure(e, "IL DISEGNO CONTIENE BYTE NULLI ALLA RIGA " + n);
    case ErrorCode::GisDrawingGroupCode:
        return readFailure(e, "DISEGNO DANNEGGIATO: CODICE DI GRUPPO NON VALIDO ALLA RIGA " + n);
    case ErrorCode::GisDrawingUnknownEntity:
        return readFailure(e, "DISEGNO DANNEGGIATO: ELEMENTO DI TIPO SCONOSCIUTO \"" + e.detail + "\" ALLA RIGA " + n);
    case ErrorCode::GisDrawingNoEnd:
        return readFailure(e, "DISEGNO INCOMPLETO: MANCA LA FINE DEL FILE (EOF)");
    case ErrorCode::GisShapefileHeader:
        return readFailure(e, "INTESTAZIONE DEL FILE .shx O .dbf INCOMPLETA");
    case ErrorCode::GisShapefileCounts:
        return readFailure(e, "IL FILE .shx HA " + n + " ELEMENTI, IL FILE .dbf " + e.detail);
    case ErrorCode::GisAnnouncedCount:
        return readFailure(e, "IL FILE ANNUNCIA " + value + " ELEMENTI, NE SONO STATI LETTI " + n, gdal);
    case ErrorCode::GisReferenceUnreadable:
        return readFailure(e, "IL SISTEMA DI RIFERIMENTO DEL LIVELLO NON SI LEGGE", e.detail);
    case ErrorCode::GisPrjUnreadable:
        return readFailure(e, "IL FILE .prj DEL LIVELLO NON SI LEGGE");
    case ErrorCode::GisCsvReadFailed:
        return readFailure(e, "LETTURA NON RIUSCITA: " + systemErrorText(e.sysErrno));
    case ErrorCode::GisCsvRecordTooLong:
        return readFailure(e, "RIGA " + n + " PIU' LUNGA DI " + std::to_string(e.field) + " MB");
    case ErrorCode::GisCsvChanged:
        return readFailure(e, "IL FILE E' CAMBIATO DURANTE LA LETTURA (RIGA " + n + ")");
    case ErrorCode::GisSameFile:
        return warning({"IL FILE DI INPUT E QUELLO  ", "DI OUTPUT SONO LO STESSO", "FILE DEI DATI: " + e.detail,
                        "FILE DEI RISULTATI: " + e.path});
    default:
        return std::nullopt;
    }
}

std::optional<Message> writingMessage(const Error& e) {
    const auto [value, gdal] = valueAndGdal(e.detail);
    switch (e.code) {
    case ErrorCode::GisResultNotRegular:
        return writeFailure(e, "NON E' UN FILE ORDINARIO");
    case ErrorCode::GisResultExtension:
        return writeFailure(e, "ESTENSIONE NON RICONOSCIUTA (.csv, .gpkg, .shp, .geojson, .dxf)");
    case ErrorCode::GisResultZoneAuto:
        return writeFailure(e, "UN LIVELLO HA UN SOLO FUSO: INDICARE IL FUSO DEI RISULTATI");
    case ErrorCode::GisResultFolder:
        return writeFailure(e, "CARTELLA NON SCRIVIBILE");
    case ErrorCode::GisResultMove: {
        Error shown = e;
        shown.sysErrno = 0;
        return writeFailure(shown, systemErrorText(e.sysErrno));
    }
    case ErrorCode::GisResultManyLayers: {
        Message m = writeFailure(e, "IL FILE DEI DATI HA PIU' LIVELLI: " + value);
        m.lines.push_back("UN FILE " + gdal + " NE CONTIENE UNO SOLO: INDICARE --layer NOME O UN RISULTATO .gpkg");
        return m;
    }
    case ErrorCode::GisResultRenameMany:
        return writeFailure(e, "--nln RINOMINA UN SOLO LIVELLO; I LIVELLI DA CONVERTIRE SONO: " + e.detail);
    case ErrorCode::GisResultOtherLayers: {
        Message m = writeFailure(e, "IL GEOPACKAGE CONTIENE ALTRI LIVELLI: " + e.detail);
        m.lines.push_back("PER AGGIUNGERE O SOSTITUIRE SOLO I LIVELLI CONVERTITI: --update");
        return m;
    }
    case ErrorCode::GisResultNoEpsg:
        return writeFailure(e, "SISTEMA DI RIFERIMENTO DEI RISULTATI SENZA CODICE EPSG");
    case ErrorCode::GisResultCopy:
        return writeFailureBySystem(e, "COPIA DEL GEOPACKAGE ESISTENTE NON RIUSCITA");
    case ErrorCode::GisResultNotCreated:
        return writeFailure(e, "FILE NON CREATO", e.detail);
    case ErrorCode::GisResultLayerNotReplaced:
        return writeFailure(e, "LIVELLO " + value + " NON SOSTITUITO", gdal);
    case ErrorCode::GisResultLayerNotCreated:
        return writeFailure(e, "LIVELLO NON CREATO: " + value, gdal);
    case ErrorCode::GisResultFieldNotCreated:
        return writeFailure(e, "CAMPO NON CREATO: " + value, gdal);
    case ErrorCode::GisResultFeature:
        return writeFailure(e, "SCRITTURA NON RIUSCITA ALL'ELEMENTO " + std::to_string(e.line), e.detail);
    case ErrorCode::GisResultCommit:
        return writeFailure(e, "SCRITTURA NON RIUSCITA", e.detail);
    case ErrorCode::GisResultClose:
        return writeFailure(e, "SCRITTURA NON RIUSCITA ALLA CHIUSURA DEL FILE", e.detail);
    case ErrorCode::GisResultSync:
        return writeFailureBySystem(e, "SCRITTURA SUL DISCO NON RIUSCITA");
    case ErrorCode::GisResultNotGeoPackage:
        return writeFailure(e, "IL FILE ESISTENTE NON E' UN GEOPACKAGE LEGGIBILE (--update)", e.detail);
    case ErrorCode::GisPointNotComputed:
        return Message{MessageIcon::Error,
                       kTitleErrore,
                       {"IMPOSSIBILE CALCOLARE IL PUNTO " + std::to_string(e.line),
                        "IL CALCOLO HA DATO UN RISULTATO NON VALIDO",
                        "ELABORAZIONE INTERROTTA: NESSUN RISULTATO E' STATO SCRITTO"}};
    case ErrorCode::GisOutOfMemory:
        return Message{MessageIcon::Error, kTitleErrore, {"ELABORAZIONE INTERROTTA:", "MEMORIA INSUFFICIENTE"}};
    // Why --from cannot be left to the layer (a line of the usage error).
    case ErrorCode::GisEpsgDelimitedText:
        return warning({"un file di testo delimitato non ha sistema di riferimento"});
    case ErrorCode::GisEpsgNoLayer:
        return warning({"impossibile aprire il livello " + e.path});
    case ErrorCode::GisEpsgNoReference:
        return warning({"il livello non ha sistema di riferimento"});
    case ErrorCode::GisEpsgNotOurs:
        return warning({"il sistema di riferimento del livello" +
                        (e.field != 0 ? " (EPSG:" + std::to_string(e.field) + ")" : std::string()) +
                        " non e' tra quelli del programma"});
    default:
        return std::nullopt;
    }
}

// The export's failure: what stopped it, what became of the folder, GDAL's reason last.
std::optional<Message> exportMessage(const Error& e) {
    const auto [value, reason] = valueAndGdal(e.detail);
    const std::string sys = e.sysErrno != 0 ? systemErrorText(e.sysErrno) : std::string();
    std::string what;
    switch (e.code) {
    case ErrorCode::GisExportNothing:
        return Message{MessageIcon::Error, kTitleErrore, {"NESSUNA PORZIONE DI GRIGLIA DA ESPORTARE"}};
    case ErrorCode::GisExportWrite:
        what = "SCRITTURA DI " + value;
        break;
    case ErrorCode::GisExportWriteSystem:
        what = "SCRITTURA DI " + value + ": " + sys;
        break;
    case ErrorCode::GisExportNoDriver:
        what = "GDAL SENZA IL FORMATO " + value;
        break;
    case ErrorCode::GisExportNoNodes:
        what = "PORZIONE SENZA NODI: " + value;
        break;
    case ErrorCode::GisExportSyncFiles:
        what = "SCRITTURA DEI FILE IN " + value + ": " + sys;
        break;
    case ErrorCode::GisExportScratch:
        what = "IMPOSSIBILE CREARE LA CARTELLA DI LAVORO IN " + value + ": " + sys;
        break;
    case ErrorCode::GisExportFolderInTheWay:
        what = "IMPOSSIBILE SOSTITUIRE " + value + ": E' UNA CARTELLA";
        break;
    case ErrorCode::GisExportMove:
        what = "IMPOSSIBILE SPOSTARE " + value + " NELLA CARTELLA: " + sys;
        break;
    case ErrorCode::GisExportInterrupted:
        what = "ESPORTAZIONE INTERROTTA";
        break;
    case ErrorCode::GisExportIncomplete:
        what = "ESPORTAZIONE NON COMPLETATA";
        break;
    default:
        return std::nullopt;
    }
    Message m{MessageIcon::Error, kTitleErrore, {what}};
    m.lines.push_back(e.field != 0 ? "L'ESPORTAZIONE NELLA CARTELLA " + e.path + " E' INCOMPLETA"
                                   : "LA CARTELLA " + e.path + " RESTA COM'ERA");
    if (!reason.empty()) {
        m.lines.push_back("MOTIVO INDICATO DA GDAL: " + reason);
    }
    return m;
}

} // namespace

Message gisErrorMessage(const Error& e) {
    if (std::optional<Message> m = readingMessage(e)) {
        return *m;
    }
    if (std::optional<Message> m = writingMessage(e)) {
        return *m;
    }
    if (std::optional<Message> m = exportMessage(e)) {
        return *m;
    }
    return unworded(e);
}

} // namespace dormal::words
