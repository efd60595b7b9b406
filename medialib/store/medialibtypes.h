#pragma once

// Kinds of catalogued files, derived from the path (Resource::typeFromSuffix).
enum ResourceType : int {
    ResourceTypeUnknown = 0,
    ResourceTypeDirectory = 1,
    ResourceTypeVideo = 2,
    ResourceTypeAudio = 3,
    ResourceTypeImage = 4,
    ResourceTypePpt = 5,
    ResourceTypePdf = 6,
    ResourceTypeWord = 7,
    ResourceTypeExcel = 8
};

// Kinds of folder. Only ordinary folders have rows; the other three are views
// that exist in memory only.
enum FolderType : int {
    FolderTypeOrdinary = 0,
    FolderTypeAll = 1,
    FolderTypeUnclassified = 2,
    FolderTypeDustbin = 3
};
