// Every code of the gis library against the message the user reads: icon, title and every
// line, character for character.

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "dormal/text_it/error_words.h"
#include "dormal/text_it/system_error.h"

namespace dormal {
namespace {

Error err(ErrorCode code, std::string path, std::string detail = {}, long line = 0, int field = 0, int sysErrno = 0) {
    Error e;
    e.code = code;
    e.path = std::move(path);
    e.detail = std::move(detail);
    e.line = line;
    e.field = field;
    e.sysErrno = sysErrno;
    return e;
}

Message warning(std::vector<std::string> lines) {
    return Message{MessageIcon::Warning, kAppTitle, std::move(lines)};
}
Message failure(std::vector<std::string> lines) {
    return Message{MessageIcon::Error, kTitleErrore, std::move(lines)};
}

struct Case {
    Error error;
    Message message;
};

TEST(GisWords, EveryCodeHasTodaysMessage) {
    const std::string d = "/d/dati.shp", r = "/r/ris.gpkg";
    const std::string open = "IMPOSSIBILE APRIRE IL FILE DEI DATI", read = "ERRORE NELLA LETTURA DEL FILE DEI DATI";
    const std::string write = "IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI";
    const std::string noSpace = systemErrorText(ENOSPC);
    // ROMA40 (0), plane (1 << 4), Gauss-Boaga Est (2 << 8); bit 16: the layer's system is none of ours.
    const int roma40Est = 0x210, etrf89Italia = 2 | 1 << 4 | 4 << 8, roma40GeoMonteMario = 1 << 12;
    const std::vector<Case> cases = {
        {err(ErrorCode::GisLayerNotRegular, d, {}, 0, S_IFIFO),
         warning({open, d, "Non è un file regolare ma una pipe: un livello gis si legge solo da un file su disco"})},
        {err(ErrorCode::GisCsvNotRegular, d, {}, 0, S_IFDIR),
         warning({open, d, "Non è un file regolare ma una cartella: un file .csv si legge solo da un file su disco"})},
        {err(ErrorCode::GisOpenFailed, d, {}, 0, 0, ENOENT), warning({open, d, systemErrorText(ENOENT)})},
        {err(ErrorCode::GisOpenFailed, d, "no such", 0, 0, ENOENT),
         warning({open, d, systemErrorText(ENOENT), "MESSAGGIO DI GDAL: no such"})},
        {err(ErrorCode::GisNotALayer, d, "not recognized"),
         warning({open, d, "GDAL NON LO LEGGE COME LIVELLO GIS", "MESSAGGIO DI GDAL: not recognized"})},
        {err(ErrorCode::GisNoLayer, d), warning({open, d, "NESSUN LIVELLO LEGGIBILE NEL FILE"})},
        {err(ErrorCode::GisLayerInOtherSystem, d, "EPSG:3004 (\"Monte Mario / Italy zone 2\")", 0, roma40Est - 0x100),
         warning({open, d, "IL LIVELLO E' NEL SISTEMA EPSG:3004 (\"Monte Mario / Italy zone 2\")",
                  "NON IN QUELLO DEI DATI INDICATO: EPSG:3003"})},
        {err(ErrorCode::GisLayerInOtherSystem, d, "EPSG:4326", 0, roma40GeoMonteMario | 1 << 16),
         warning({open, d, "IL LIVELLO E' NEL SISTEMA EPSG:4326", "CHE NON E' TRA I SISTEMI DEL PROGRAMMA,",
                  "NON IN QUELLO DEI DATI INDICATO: EPSG:4806"})},
        {err(ErrorCode::GisLayerInOtherSystem, d, "\"x\"", 0, etrf89Italia),
         warning({open, d, "IL LIVELLO E' NEL SISTEMA \"x\"",
                  "NON IN QUELLO DEI DATI INDICATO: ETRF89 PIANE, FUSO ITALIA"})},
        {err(ErrorCode::GisLayerInOtherSystem, d, "\"x\"", 0, 1 << 4),
         warning({open, d, "IL LIVELLO E' NEL SISTEMA \"x\"",
                  "NON IN QUELLO DEI DATI INDICATO: ROMA40 PIANE, FUSO AUTOMATICO"})},
        {err(ErrorCode::GisHeightColumnMissing, d),
         warning({open, d, "MANCA LA COLONNA DELLA QUOTA (--columns NOME,N,E,H)"})},
        {err(ErrorCode::GisColumnNotFound, d, "Quota"), warning({open, d, "COLONNA NON TROVATA: Quota"})},
        {err(ErrorCode::GisLayerNotFound, d, "strade\npunti, linee"),
         warning({open, d, "LIVELLO NON TROVATO: strade (LIVELLI DEL FILE: punti, linee)"})},
        {err(ErrorCode::GisCsvOpenReadFailed, d, {}, 0, 0, EIO),
         warning({open, d, "LETTURA NON RIUSCITA: " + systemErrorText(EIO)})},
        {err(ErrorCode::GisCsvOpenRecordTooLong, d, {}, 3, 64), warning({open, d, "RIGA 3 PIU' LUNGA DI 64 MB"})},
        {err(ErrorCode::GisReadInPart, d, "bad record"),
         warning({read, d, "IL FILE NON SI LEGGE PER INTERO", "MESSAGGIO DI GDAL: bad record"})},
        {err(ErrorCode::GisReadInPartAt, d, "bad", 12),
         warning({read, d, "IL FILE NON SI LEGGE PER INTERO: ERRORE ALL'ELEMENTO 12", "MESSAGGIO DI GDAL: bad"})},
        {err(ErrorCode::GisNulBytes, d), warning({read, d, "IL FILE CONTIENE BYTE NULLI: E' DANNEGGIATO"})},
        {err(ErrorCode::GisDrawingValueMissing, d, {}, 41),
         warning({read, d, "DISEGNO INCOMPLETO: MANCA IL VALORE DELLA RIGA 41"})},
        {err(ErrorCode::GisDrawingNulBytes, d, {}, 7),
         warning({read, d, "IL DISEGNO CONTIENE BYTE NULLI ALLA RIGA 7"})},
        {err(ErrorCode::GisDrawingGroupCode, d, {}, 9),
         warning({read, d, "DISEGNO DANNEGGIATO: CODICE DI GRUPPO NON VALIDO ALLA RIGA 9"})},
        {err(ErrorCode::GisDrawingUnknownEntity, d, "PONT", 20),
         warning({read, d, "DISEGNO DANNEGGIATO: ELEMENTO DI TIPO SCONOSCIUTO \"PONT\" ALLA RIGA 20"})},
        {err(ErrorCode::GisDrawingNoEnd, d), warning({read, d, "DISEGNO INCOMPLETO: MANCA LA FINE DEL FILE (EOF)"})},
        {err(ErrorCode::GisShapefileHeader, d), warning({read, d, "INTESTAZIONE DEL FILE .shx O .dbf INCOMPLETA"})},
        {err(ErrorCode::GisShapefileCounts, d, "4", 5),
         warning({read, d, "IL FILE .shx HA 5 ELEMENTI, IL FILE .dbf 4"})},
        {err(ErrorCode::GisAnnouncedCount, d, "10\n", 8),
         warning({read, d, "IL FILE ANNUNCIA 10 ELEMENTI, NE SONO STATI LETTI 8"})},
        {err(ErrorCode::GisAnnouncedCount, d, "10\nshort", 8),
         warning({read, d, "IL FILE ANNUNCIA 10 ELEMENTI, NE SONO STATI LETTI 8", "MESSAGGIO DI GDAL: short"})},
        {err(ErrorCode::GisReferenceUnreadable, d, "bad wkt"),
         warning({read, d, "IL SISTEMA DI RIFERIMENTO DEL LIVELLO NON SI LEGGE", "MESSAGGIO DI GDAL: bad wkt"})},
        {err(ErrorCode::GisPrjUnreadable, d), warning({read, d, "IL FILE .prj DEL LIVELLO NON SI LEGGE"})},
        {err(ErrorCode::GisCsvReadFailed, d, {}, 0, 0, EIO),
         warning({read, d, "LETTURA NON RIUSCITA: " + systemErrorText(EIO)})},
        {err(ErrorCode::GisCsvRecordTooLong, d, {}, 6, 64), warning({read, d, "RIGA 6 PIU' LUNGA DI 64 MB"})},
        {err(ErrorCode::GisCsvChanged, d, {}, 6),
         warning({read, d, "IL FILE E' CAMBIATO DURANTE LA LETTURA (RIGA 6)"})},
        {err(ErrorCode::GisSameFile, r, d), warning({"IL FILE DI INPUT E QUELLO  ", "DI OUTPUT SONO LO STESSO",
                                                     "FILE DEI DATI: " + d, "FILE DEI RISULTATI: " + r})},
        {err(ErrorCode::GisResultNotRegular, r), failure({write, r, "NON E' UN FILE ORDINARIO"})},
        {err(ErrorCode::GisResultExtension, r),
         failure({write, r, "ESTENSIONE NON RICONOSCIUTA (.csv, .gpkg, .shp, .geojson, .dxf)"})},
        {err(ErrorCode::GisResultZoneAuto, r),
         failure({write, r, "UN LIVELLO HA UN SOLO FUSO: INDICARE IL FUSO DEI RISULTATI"})},
        {err(ErrorCode::GisResultFolder, r), failure({write, r, "CARTELLA NON SCRIVIBILE"})},
        {err(ErrorCode::GisResultMove, r, {}, 0, 0, ENOSPC), failure({write, r, noSpace})},
        {err(ErrorCode::GisResultManyLayers, r, "a, b\n.shp"),
         failure({write, r, "IL FILE DEI DATI HA PIU' LIVELLI: a, b",
                  "UN FILE .shp NE CONTIENE UNO SOLO: INDICARE --layer NOME O UN RISULTATO .gpkg"})},
        {err(ErrorCode::GisResultRenameMany, r, "a, b"),
         failure({write, r, "--nln RINOMINA UN SOLO LIVELLO; I LIVELLI DA CONVERTIRE SONO: a, b"})},
        {err(ErrorCode::GisResultOtherLayers, r, "c"),
         failure({write, r, "IL GEOPACKAGE CONTIENE ALTRI LIVELLI: c",
                  "PER AGGIUNGERE O SOSTITUIRE SOLO I LIVELLI CONVERTITI: --update"})},
        {err(ErrorCode::GisResultNoEpsg, r),
         failure({write, r, "SISTEMA DI RIFERIMENTO DEI RISULTATI SENZA CODICE EPSG"})},
        {err(ErrorCode::GisResultCopy, r, {}, 0, 0, ENOSPC),
         failure({write, r, "COPIA DEL GEOPACKAGE ESISTENTE NON RIUSCITA", "(GDAL: " + noSpace + ")"})},
        {err(ErrorCode::GisResultNotCreated, r, "cannot"), failure({write, r, "FILE NON CREATO", "(GDAL: cannot)"})},
        {err(ErrorCode::GisResultNotCreated, r, {}, 0, 0, ENOSPC), failure({write, r, "FILE NON CREATO", noSpace})},
        {err(ErrorCode::GisResultNotCreated, r), failure({write, r, "FILE NON CREATO"})},
        {err(ErrorCode::GisResultLayerNotReplaced, r, "punti\nlocked"),
         failure({write, r, "LIVELLO punti NON SOSTITUITO", "(GDAL: locked)"})},
        {err(ErrorCode::GisResultLayerNotCreated, r, "punti\n", 0, 0, ENOSPC),
         failure({write, r, "LIVELLO NON CREATO: punti", noSpace})},
        {err(ErrorCode::GisResultFieldNotCreated, r, "ZONA\nno"),
         failure({write, r, "CAMPO NON CREATO: ZONA", "(GDAL: no)"})},
        {err(ErrorCode::GisResultFeature, r, "full", 3),
         failure({write, r, "SCRITTURA NON RIUSCITA ALL'ELEMENTO 3", "(GDAL: full)"})},
        {err(ErrorCode::GisResultCommit, r, "busy"), failure({write, r, "SCRITTURA NON RIUSCITA", "(GDAL: busy)"})},
        {err(ErrorCode::GisResultClose, r, {}, 0, 0, ENOSPC),
         failure({write, r, "SCRITTURA NON RIUSCITA ALLA CHIUSURA DEL FILE", noSpace})},
        {err(ErrorCode::GisResultSync, r, {}, 0, 0, ENOSPC),
         failure({write, r, "SCRITTURA SUL DISCO NON RIUSCITA", "(GDAL: " + noSpace + ")"})},
        {err(ErrorCode::GisResultNotGeoPackage, r, "not a database"),
         failure({write, r, "IL FILE ESISTENTE NON E' UN GEOPACKAGE LEGGIBILE (--update)", "(GDAL: not a database)"})},
        {err(ErrorCode::GisPointNotComputed, {}, {}, 4),
         failure({"IMPOSSIBILE CALCOLARE IL PUNTO 4", "IL CALCOLO HA DATO UN RISULTATO NON VALIDO",
                  "ELABORAZIONE INTERROTTA: NESSUN RISULTATO E' STATO SCRITTO"})},
        {err(ErrorCode::GisOutOfMemory, {}), failure({"ELABORAZIONE INTERROTTA:", "MEMORIA INSUFFICIENTE"})},
        {err(ErrorCode::GisEpsgDelimitedText, d),
         warning({"un file di testo delimitato non ha sistema di riferimento"})},
        {err(ErrorCode::GisEpsgNoLayer, d), warning({"impossibile aprire il livello " + d})},
        {err(ErrorCode::GisEpsgNoReference, d), warning({"il livello non ha sistema di riferimento"})},
        {err(ErrorCode::GisEpsgNotOurs, d, {}, 0, 4326),
         warning({"il sistema di riferimento del livello (EPSG:4326) non e' tra quelli del programma"})},
        {err(ErrorCode::GisEpsgNotOurs, d),
         warning({"il sistema di riferimento del livello non e' tra quelli del programma"})},
        // The grid export (path: its folder; field 1: files were being moved in).
        {err(ErrorCode::GisExportNothing, "/e", "\n"), failure({"NESSUNA PORZIONE DI GRIGLIA DA ESPORTARE"})},
        {err(ErrorCode::GisExportWrite, "/e", "a.gsb\nbad band"),
         failure({"SCRITTURA DI a.gsb", "LA CARTELLA /e RESTA COM'ERA", "MOTIVO INDICATO DA GDAL: bad band"})},
        {err(ErrorCode::GisExportWrite, "/e", "a.gsb\n"),
         failure({"SCRITTURA DI a.gsb", "LA CARTELLA /e RESTA COM'ERA"})},
        {err(ErrorCode::GisExportWriteSystem, "/e", "pipelines.txt\n", 0, 0, ENOSPC),
         failure({"SCRITTURA DI pipelines.txt: " + noSpace, "LA CARTELLA /e RESTA COM'ERA"})},
        {err(ErrorCode::GisExportNoDriver, "/e", "NTv2\n"),
         failure({"GDAL SENZA IL FORMATO NTv2", "LA CARTELLA /e RESTA COM'ERA"})},
        {err(ErrorCode::GisExportNoNodes, "/e", "0245\n"),
         failure({"PORZIONE SENZA NODI: 0245", "LA CARTELLA /e RESTA COM'ERA"})},
        {err(ErrorCode::GisExportSyncFiles, "/e", "/e\n", 0, 0, EIO),
         failure({"SCRITTURA DEI FILE IN /e: " + systemErrorText(EIO), "LA CARTELLA /e RESTA COM'ERA"})},
        {err(ErrorCode::GisExportScratch, "/e", "/e\n", 0, 0, EACCES),
         failure({"IMPOSSIBILE CREARE LA CARTELLA DI LAVORO IN /e: " + systemErrorText(EACCES),
                  "LA CARTELLA /e RESTA COM'ERA"})},
        {err(ErrorCode::GisExportFolderInTheWay, "/e", "x.tif\n"),
         failure({"IMPOSSIBILE SOSTITUIRE x.tif: E' UNA CARTELLA", "LA CARTELLA /e RESTA COM'ERA"})},
        {err(ErrorCode::GisExportMove, "/e", "x.tif\n", 0, 1, EXDEV),
         failure({"IMPOSSIBILE SPOSTARE x.tif NELLA CARTELLA: " + systemErrorText(EXDEV),
                  "L'ESPORTAZIONE NELLA CARTELLA /e E' INCOMPLETA"})},
        {err(ErrorCode::GisExportInterrupted, "/e", "\n"),
         failure({"ESPORTAZIONE INTERROTTA", "LA CARTELLA /e RESTA COM'ERA"})},
        {err(ErrorCode::GisExportIncomplete, "/e", "\n", 0, 1),
         failure({"ESPORTAZIONE NON COMPLETATA", "L'ESPORTAZIONE NELLA CARTELLA /e E' INCOMPLETA"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf(c.error), c.message)
            << "code " << static_cast<int>(c.error.code) << ": " << joinedText(messageOf(c.error));
    }
    // Every code of the section has words of its own.
    for (int n = static_cast<int>(ErrorCode::GisFirst) + 1; n <= static_cast<int>(ErrorCode::GisExportIncomplete);
         ++n) {
        const Message m = messageOf(err(static_cast<ErrorCode>(n), "x"));
        EXPECT_NE(m.lines.front(), "ERRORE " + std::to_string(n)) << "code " << n << " has no words";
    }
}

} // namespace
} // namespace dormal
