#pragma once
// Shared by the fuzz targets: turn fuzzer bytes into JSON the way the transport does.
#include "failure.h"
#include "json.h"

#include <cstddef>
#include <cstdint>
#include <optional>

inline std::optional<Json> fuzzJson(const uint8_t *data, size_t size)
{
    try {
        return Json::parse(data, data + size);
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}
