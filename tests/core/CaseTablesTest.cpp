// The tools and the destinations are each an enumeration with one table of
// its facts; both tables keep the same promises, checked here for each.
#include "DrawingTool.h"
#include "ExportDestination.h"

#include <gtest/gtest.h>

#include <set>

namespace {

template <typename Case> struct Table;

// The toolbar's buttons and the shortcut search go by the order of declaration.
template <> struct Table<DrawingTool> {
    static constexpr const auto &allCases = DrawingTools::allCases;
    static std::optional<DrawingTool> fromRawValue(QStringView raw) {
        return drawingToolFromRawValue(raw);
    }
    static constexpr const char *notRawValues[] = {
        "Select", "SELECT", " select", "select ", "", "fileAndClipboard", "circle", "redact\n"};
};

// The picker lists the destinations by the order of declaration; the stored
// setting is the raw value.
template <> struct Table<ExportDestination> {
    static constexpr const auto &allCases = ExportDestinations::allCases;
    static std::optional<ExportDestination> fromRawValue(QStringView raw) {
        return exportDestinationFromRawValue(raw);
    }
    static constexpr const char *notRawValues[] = {
        "fileandclipboard", "FileAndClipboard", "", " ask", "select", "Path"};
};

template <typename Case> class CaseTable : public ::testing::Test {};

using Enumerations = ::testing::Types<DrawingTool, ExportDestination>;
TYPED_TEST_SUITE(CaseTable, Enumerations);

TYPED_TEST(CaseTable, AllCasesFollowTheDeclarationOrder) {
    const auto &all = Table<TypeParam>::allCases;
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], static_cast<TypeParam>(i)) << i;
}

// A raw value names its own case only if each case's facts are its own: what
// was stored reads back as the case that wrote it.
TYPED_TEST(CaseTable, RawValuesLeadBackToTheirCase) {
    for (const TypeParam value : Table<TypeParam>::allCases) {
        SCOPED_TRACE(qPrintable(rawValue(value)));
        EXPECT_EQ(Table<TypeParam>::fromRawValue(rawValue(value)), value);
        EXPECT_EQ(id(value), rawValue(value));
    }
}

TYPED_TEST(CaseTable, LabelsAreDistinct) {
    std::set<QString> labels;
    for (const TypeParam value : Table<TypeParam>::allCases) {
        SCOPED_TRACE(qPrintable(rawValue(value)));
        EXPECT_FALSE(label(value).isEmpty());
        EXPECT_TRUE(labels.insert(label(value)).second);
    }
}

TYPED_TEST(CaseTable, RawValueMatchingIsExact) {
    for (const char *raw : Table<TypeParam>::notRawValues)
        EXPECT_FALSE(Table<TypeParam>::fromRawValue(QString::fromUtf8(raw)).has_value()) << raw;
}

} // namespace
