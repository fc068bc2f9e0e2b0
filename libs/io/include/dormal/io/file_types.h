#pragma once
// The data files read and written through GDAL/OGR, by their extension: what the batch
// converter needs to know of them without loading GDAL.

#include <string>
#include <string_view>

namespace dormal {

// Whether a path names a file the GIS run reads by its extension (any case): .csv, .gpkg,
// .shp, .geojson, .dxf.
bool isGisPath(std::string_view path);
// The extension of a path in lower case, with its dot (".gpkg"); empty without one.
std::string gisExtension(std::string_view path);
// The OGR driver that reads and writes files of an extension ("GPKG"), or null.
const char* gisDriverName(const std::string& extension);

} // namespace dormal
