// The Transformer: arrays against single points, one transformer shared by threads, the
// refusals of create and their words.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dormal/convert/selection.h"
#include "dormal/convert/transformer.h"
#include "dormal/geodesy/angles.h"
#include "dormal/geodesy/zones.h"
#include "dormal/text_it/point_words.h"
#include "dormal/text_it/error_words.h"
#include "tests/support/print_enums.h"
#include "tests/support/run_test_support.h"

namespace dormal {
namespace {

using testing::selection;

constexpr auto G = CoordKind::Geographic;
constexpr auto P = CoordKind::Plane;

std::shared_ptr<const PortionSet> sampleGrid() {
    static const std::shared_ptr<const PortionSet> set = [] {
        PortionSetLoad load = loadPortionSet({std::string(DORMAL2K_SAMPLES_DIR) + "/0245.GK2"}, {});
        EXPECT_TRUE(load.ok());
        return std::make_shared<const PortionSet>(std::move(load.set));
    }();
    return set;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Zone firstZone(RefSystem s) {
    return s == RefSystem::Roma40 ? Zone::Auto : Zone::OvestOr32;
}

// Points over the sample grid and around it, 7 x 7 from 0.06 degrees outside its edges, in
// the input system and kind of `sel` (plane values projected by a transformer of that system).
struct Points {
    std::vector<double> first, second, height;
};
Points pointsFor(const SelectionState& sel) {
    const SetBounds b = sampleGrid()->bounds();
    const double rome = sel.inputSystem == RefSystem::Roma40 ? romeMeridian() : 0.0;
    Points pts;
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            pts.first.push_back(b.south - 0.06 + (b.north - b.south + 0.12) * i / 6.0);
            pts.second.push_back(b.west - 0.06 + (b.east - b.west + 0.12) * j / 6.0 - rome);
            pts.height.push_back(40.0 + 10 * i + j);
        }
    }
    if (sel.inputKind == P) {
        TransformerOptions o;
        o.selection = selection(sel.inputSystem, G, Zone::Auto, sel.inputSystem, P,
                                sel.inputSystem == RefSystem::Roma40 ? Zone::OvestOr32 : sel.inputZone);
        const Result<Transformer> toPlane = Transformer::create(o, nullptr);
        EXPECT_TRUE(toPlane.ok());
        for (std::size_t k = 0; k < pts.first.size(); ++k) {
            const PointOut p = toPlane->transform(PointIn{pts.first[k], pts.second[k], 0});
            pts.first[k] = p.first;
            pts.second[k] = p.second;
        }
    }
    return pts;
}

// Every pair of systems, every kind on either side, heights on and off where the pair
// converts them, both run kinds.
std::vector<TransformerOptions> everyChoice() {
    std::vector<TransformerOptions> all;
    for (RefSystem in : kAllSystems) {
        for (RefSystem out : kAllSystems) {
            for (CoordKind ik : {G, P}) {
                for (CoordKind ok : {G, P}) {
                    for (int heights = 0; heights < 2; ++heights) {
                        for (RunKind run : {RunKind::Batch, RunKind::SinglePoint}) {
                            TransformerOptions o;
                            o.selection = selection(in, ik, firstZone(in), out, ok, Zone::Auto);
                            o.heights = heights == 1;
                            o.run = run;
                            if (!o.heights || heightsAllowed(pairEntry(in, out))) {
                                all.push_back(o);
                            }
                        }
                    }
                }
            }
        }
    }
    return all;
}

std::string nameOf(const TransformerOptions& o) {
    const SelectionState& s = o.selection;
    return std::string(systemIdentifier(s.inputSystem)) + (s.inputKind == G ? " geo" : " plane") + " -> " +
           std::string(systemIdentifier(s.outputSystem)) + (s.outputKind == G ? " geo" : " plane") +
           (o.heights ? " heights" : "") + (o.run == RunKind::Batch ? " batch" : " single");
}

// The arrays give what one point at a time gives, bit for bit; and one point through the
// set of one portion gives what the portion and its limits give (the window's former way).
TEST(Transformer, ArraysEqualSinglePointsForEveryChoice) {
    const std::shared_ptr<const PortionSet> grid = sampleGrid();
    const testing::LoadedGrid loaded(grid->portion(0), RefSystem::Roma40);
    int converted = 0, outside = 0;
    for (const TransformerOptions& o : everyChoice()) {
        SCOPED_TRACE(nameOf(o));
        const Result<Transformer> t = Transformer::create(o, grid);
        ASSERT_TRUE(t.ok());
        const Points pts = pointsFor(o.selection);
        const std::size_t n = pts.first.size();
        std::vector<double> first(n), second(n), height(n);
        std::vector<PointStatus> status(n);
        std::vector<Zone> zone(n);
        std::vector<int> portion(n);
        ASSERT_TRUE(t->transform(PointArraysIn{pts.first, pts.second, pts.height},
                                 PointArraysOut{first, second, height, status, zone, portion})
                        .ok());
        ConversionContext ctx{o.selection, o.heights, &loaded.portion, &loaded.limits};
        for (std::size_t k = 0; k < n; ++k) {
            const PointOut p = t->transform(PointIn{pts.first[k], pts.second[k], pts.height[k]});
            EXPECT_EQ(status[k], p.status) << k;
            EXPECT_TRUE(sameBits(first[k], p.first) && sameBits(second[k], p.second)) << k;
            EXPECT_TRUE(sameBits(height[k], p.hasHeight ? p.height : 0.0)) << k;
            EXPECT_EQ(zone[k], p.outZoneUsed) << k;
            EXPECT_EQ(portion[k], p.portionIndex) << k;
            converted += p.status == PointStatus::Converted;
            outside += p.status == PointStatus::OutsideGrid;

            // The old way: sexagesimal values, one portion with its limits.
            PointInput typed{pts.first[k], pts.second[k], pts.height[k]};
            if (o.selection.inputKind == G) {
                typed.first = degreesToSexagesimal(typed.first);
                typed.second = degreesToSexagesimal(typed.second);
            }
            const PointResult shown =
                shownResult(o.selection.outputKind,
                            t->transform(pointFromSexagesimal(o.selection.inputKind, typed)));
            const PointResult old = convertPoint(ctx, typed, o.run);
            EXPECT_EQ(shown.status, old.status) << k;
            EXPECT_TRUE(sameBits(shown.outFirst, old.outFirst) && sameBits(shown.outSecond, old.outSecond)) << k;
            EXPECT_TRUE(sameBits(shown.outHeight, old.outHeight) && shown.hasHeight == old.hasHeight) << k;
            EXPECT_EQ(shown.zoneMismatch, old.zoneMismatch) << k;
            EXPECT_EQ(shown.otherZoneInput, old.otherZoneInput) << k;
        }
    }
    // The cases reach both sides of the grid's edge.
    EXPECT_GT(converted, 1000);
    EXPECT_GT(outside, 1000);
}

TEST(Transformer, ArraysOfDifferentLengthsAreRefused) {
    TransformerOptions o;
    o.selection = selection(RefSystem::Etrf2000, G, Zone::Auto, RefSystem::Etrf2000, P, Zone::Auto);
    const Result<Transformer> t = Transformer::create(o, nullptr);
    ASSERT_TRUE(t.ok());
    std::vector<double> a(3), b(2), out1(3), out2(3);
    std::vector<PointStatus> st(3);
    const Status s = t->transform(PointArraysIn{a, b, {}}, PointArraysOut{out1, out2, {}, st, {}, {}});
    EXPECT_EQ(s.error().code, ErrorCode::ConvertArraySizes);
}

// One transformer used by four threads at once gives what it gives one thread.
TEST(Transformer, SharedByFourThreads) {
    TransformerOptions o;
    o.selection = selection(RefSystem::Roma40, P, Zone::Auto, RefSystem::Etrf2000, P, Zone::Auto);
    o.heights = true;
    const Result<Transformer> t = Transformer::create(o, sampleGrid());
    ASSERT_TRUE(t.ok());
    const Points pts = pointsFor(o.selection);
    const std::size_t n = pts.first.size();
    const auto run = [&](std::vector<double>& out) {
        out.assign(3 * n, 0);
        for (int round = 0; round < 50; ++round) {
            for (std::size_t k = 0; k < n; ++k) {
                const PointOut p = t->transform(PointIn{pts.first[k], pts.second[k], pts.height[k]});
                out[3 * k] = p.first;
                out[3 * k + 1] = p.second;
                out[3 * k + 2] = p.status == PointStatus::Converted ? p.height : -1;
            }
        }
    };
    std::vector<double> alone;
    run(alone);
    std::vector<std::vector<double>> shared(4);
    std::vector<std::thread> threads;
    for (std::vector<double>& out : shared) {
        threads.emplace_back(run, std::ref(out));
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (const std::vector<double>& out : shared) {
        EXPECT_EQ(0, std::memcmp(out.data(), alone.data(), out.size() * sizeof(double)));
    }
}

// What create refuses, with or without a grid.
TEST(Transformer, CreateRefuses) {
    struct Case {
        SelectionState sel;
        bool heights;
        bool grid;
        ErrorCode code;
        int field;
    };
    const RefSystem R = RefSystem::Roma40, E = RefSystem::Ed50, T = RefSystem::Etrf2000;
    const Case cases[] = {
        {selection(R, P, Zone::Auto, T, P, Zone::Auto), false, false, ErrorCode::ConvertNoGrid, 0},
        {selection(R, P, Zone::Auto, T, P, Zone::Auto), false, true, ErrorCode::None, 0},
        {selection(T, G, Zone::Auto, T, P, Zone::Auto), false, false, ErrorCode::None, 0},
        {selection(R, P, Zone::Utm34, T, P, Zone::Auto), false, true, ErrorCode::ConvertZoneNotOfSystem, 1},
        {selection(R, G, Zone::Utm34, T, P, Zone::Auto), false, true, ErrorCode::None, 0},
        {selection(T, G, Zone::Auto, E, P, Zone::Italia), false, true, ErrorCode::ConvertZoneNotOfSystem, 2},
        {selection(R, P, Zone::Auto, E, P, Zone::Auto), true, true, ErrorCode::ConvertHeightsNotAllowed, 0},
        {selection(T, G, Zone::Auto, T, P, Zone::Auto), true, false, ErrorCode::ConvertHeightsNotAllowed, 0},
        {selection(R, P, Zone::Auto, T, P, Zone::Auto), true, true, ErrorCode::None, 0},
    };
    for (const Case& c : cases) {
        TransformerOptions o;
        o.selection = c.sel;
        o.heights = c.heights;
        const Result<Transformer> t = Transformer::create(o, c.grid ? sampleGrid() : nullptr);
        EXPECT_EQ(t.ok() ? ErrorCode::None : t.error().code, c.code);
        EXPECT_EQ(t.ok() ? 0 : t.error().field, c.field);
    }
}

// The words of the convert codes; the checks before a run word as they always have.
TEST(Transformer, WordsOfTheConvertCodes) {
    struct Case {
        ErrorCode code;
        int field;
        Message words;
    };
    const Case cases[] = {
        {ErrorCode::ConvertNoGrid, 0,
         {MessageIcon::Warning, "Dormal2k", {"NON E' STATO SELEZIONATO  ", "NESSUN FILE CONTENENTE PORZIONI DI GRIGLIA"}}},
        {ErrorCode::ConvertNotNeeded, 0, {MessageIcon::Warning, "Dormal2k", {"TRASFORMAZIONE NON NECESSARIA"}}},
        {ErrorCode::ConvertZoneNotOfSystem, 1, pointFailureMessage()},
        {ErrorCode::ConvertZoneNotOfSystem, 2, pointFailureMessage()},
        {ErrorCode::ConvertHeightsNotAllowed, 0,
         {MessageIcon::Warning, "Dormal2k", {"TRA I SISTEMI SCELTI", "LE QUOTE NON SI TRASFORMANO"}}},
        {ErrorCode::ConvertArraySizes, 0,
         {MessageIcon::Error, "Errore", {"PUNTI DA CALCOLARE:", "LISTE DI LUNGHEZZE DIVERSE"}}},
    };
    for (const Case& c : cases) {
        Error e;
        e.code = c.code;
        e.field = c.field;
        EXPECT_EQ(messageOf(e), c.words) << static_cast<int>(c.code);
    }
    const RefSystem R = RefSystem::Roma40, T = RefSystem::Etrf2000;
    const SelectionState sels[] = {
        selection(R, P, Zone::Auto, T, P, Zone::Auto),         selection(T, G, Zone::Auto, T, G, Zone::Auto),
        selection(T, P, Zone::Utm34, T, P, Zone::Utm34),      selection(T, P, Zone::Utm34, T, P, Zone::EstOr33),
        selection(R, G, Zone::Auto, R, P, Zone::Auto),
    };
    for (const SelectionState& s : sels) {
        for (bool grid : {false, true}) {
            const Status st = selectionChecks(s, grid);
            const std::optional<Message> today = commonChecks(s, grid);
            EXPECT_EQ(st.ok(), !today.has_value());
            if (today) {
                EXPECT_EQ(messageOf(st.error()), *today);
            }
        }
    }
}

} // namespace
} // namespace dormal
