#include "dormal/convert/transformer.h"

#include <utility>

#include "dormal/convert/selection.h"
#include "dormal/geodesy/zones.h"
#include "point_chain.h"

namespace dormal {

namespace {

// A plane side whose chosen zone the system does not have (Auto is a choice, not a zone).
bool zoneMissing(RefSystem system, CoordKind kind, Zone zone) {
    return kind == CoordKind::Plane && zone != Zone::Auto && !zoneInfo(system, zone).valid;
}

Error convertError(ErrorCode code, int field = 0) {
    Error e;
    e.code = code;
    e.field = field;
    return e;
}

bool sizeFits(std::size_t n, std::size_t size, bool optional) {
    return size == n || (optional && size == 0);
}

} // namespace

Status selectionChecks(const SelectionState& sel, bool gridSelected) {
    if (sel.inputSystem != sel.outputSystem) {
        return gridSelected ? Status() : Status(convertError(ErrorCode::ConvertNoGrid));
    }
    const bool bothGeographic = sel.inputKind == CoordKind::Geographic && sel.outputKind == CoordKind::Geographic;
    const bool samePlaneZone =
        sel.inputKind == CoordKind::Plane && sel.outputKind == CoordKind::Plane && sel.inputZone == sel.outputZone;
    if (bothGeographic || samePlaneZone) {
        return convertError(ErrorCode::ConvertNotNeeded);
    }
    return Status();
}

Result<Transformer> Transformer::create(const TransformerOptions& options, std::shared_ptr<const PortionSet> grids) {
    const SelectionState& sel = options.selection;
    if (sel.inputSystem != sel.outputSystem && (grids == nullptr || grids->empty())) {
        return convertError(ErrorCode::ConvertNoGrid);
    }
    if (zoneMissing(sel.inputSystem, sel.inputKind, sel.inputZone)) {
        return convertError(ErrorCode::ConvertZoneNotOfSystem, 1);
    }
    if (zoneMissing(sel.outputSystem, sel.outputKind, sel.outputZone)) {
        return convertError(ErrorCode::ConvertZoneNotOfSystem, 2);
    }
    if (options.heights && !heightsAllowed(pairEntry(sel.inputSystem, sel.outputSystem))) {
        return convertError(ErrorCode::ConvertHeightsNotAllowed);
    }
    return Transformer(options, std::move(grids));
}

Transformer::Transformer(const TransformerOptions& options, std::shared_ptr<const PortionSet> grids)
    : options_(options), grids_(std::move(grids)) {
    context_.sel = options.selection;
    context_.heights = options.heights;
    context_.inputLonFromGreenwich = options.inputLonFromGreenwich;
    context_.outputLonFromGreenwich = options.outputLonFromGreenwich;
    if (grids_ != nullptr && !grids_->empty()) {
        context_.set = grids_.get();
        context_.portion = &grids_->portion(0);
        context_.limits = &grids_->limits(0);
    }
}

Transformer Transformer::over(const ConversionContext& ctx, RunKind run) {
    Transformer t;
    t.options_.selection = ctx.sel;
    t.options_.heights = ctx.heights;
    t.options_.run = run;
    t.options_.inputLonFromGreenwich = ctx.inputLonFromGreenwich;
    t.options_.outputLonFromGreenwich = ctx.outputLonFromGreenwich;
    // The set, held by the caller; a single portion has no set and converts as before.
    t.grids_ = std::shared_ptr<const PortionSet>(std::shared_ptr<const PortionSet>(), ctx.set);
    t.context_ = ctx;
    return t;
}

const GridPortion* Transformer::firstPortion() const {
    return context_.portion;
}

PointOut Transformer::transform(const PointIn& in) const {
    return convertDegrees(context_, in, options_.run);
}

Status Transformer::transform(const PointArraysIn& in, const PointArraysOut& out) const {
    const std::size_t n = in.first.size();
    if (in.second.size() != n || !sizeFits(n, in.height.size(), true) || out.first.size() != n ||
        out.second.size() != n || out.status.size() != n || !sizeFits(n, out.height.size(), true) ||
        !sizeFits(n, out.zone.size(), true) || !sizeFits(n, out.portion.size(), true)) {
        return convertError(ErrorCode::ConvertArraySizes);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const PointOut r = transform(PointIn{in.first[i], in.second[i], in.height.empty() ? 0 : in.height[i]});
        out.first[i] = r.first;
        out.second[i] = r.second;
        out.status[i] = r.status;
        if (!out.height.empty()) {
            out.height[i] = r.hasHeight ? r.height : 0;
        }
        if (!out.zone.empty()) {
            out.zone[i] = r.outZoneUsed;
        }
        if (!out.portion.empty()) {
            out.portion[i] = r.portionIndex;
        }
    }
    return Status();
}

} // namespace dormal
