/*
 * Converts scores in both directions between the core and the host. Going out, the fields of a
 * score become a host struct whose breakpoint tracks are matrices. Coming in, a host value is
 * walked recursively into a JSON tree and written out as text. On the way in, the name of the
 * enclosing field travels with each value, because it decides whether a matrix or struct keeps its
 * list form and it appears in error messages. Host matrices are stored column by column, so both
 * directions reorder between rows and that layout. Nothing is kept between calls.
 */
#include "score_struct.hpp"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "host_bridge.hpp"
#include "tractus/score_file.hpp"

namespace tractus::mex {

namespace {

using Json = nlohmann::json;

// Writes each breakpoint across three columns of a column-major matrix. With two breakpoints,
// elements 0 and 1 are the times, 2 and 3 the values, 4 and 5 the kinds. An empty track gives a 0
// x 3 matrix.
mxArray* track_rows(const std::vector<utterance::Breakpoint>& track) {
  const auto count = static_cast<mwSize>(track.size());
  mxArray* matrix = mxCreateDoubleMatrix(count, 3, mxREAL);
  double* data = mxGetPr(matrix);
  for (std::size_t i = 0; i < track.size(); ++i) {
    data[i] = track[i].time_ms;
    data[track.size() + i] = track[i].value;
    data[2 * track.size() + i] = track[i].kind;
  }
  return matrix;
}

mxArray* area_functions(const std::vector<utterance::AreaBreakpoint>& columns) {
  std::array<const char*, 4> fields{"time_ms", "kind", "noise_offset", "areas"};
  mxArray* list = mxCreateStructMatrix(1, static_cast<mwSize>(columns.size()),
                                       static_cast<int>(fields.size()), fields.data());
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const auto index = static_cast<mwIndex>(j);
    const utterance::AreaBreakpoint& column = columns[j];
    mxSetField(list, index, "time_ms", mxCreateDoubleScalar(column.time_ms));
    mxSetField(list, index, "kind", mxCreateDoubleScalar(column.kind));
    mxSetField(list, index, "noise_offset", mxCreateDoubleScalar(column.noise_offset));
    mxArray* areas = mxCreateDoubleMatrix(1, static_cast<mwSize>(column.areas.size()), mxREAL);
    std::copy(column.areas.begin(), column.areas.end(), mxGetPr(areas));
    // The struct array takes ownership of the matrix, so it is not destroyed here.
    mxSetField(list, index, "areas", areas);
  }
  return list;
}

// Fields that must stay a list of rows whatever their size. Without this, a track with a single
// breakpoint, a 1 x 3 matrix, would be flattened into a list of three numbers.
bool is_track(std::string_view name) {
  return name == "TAg0" || name == "TAgP" || name == "TF0" || name == "velum";
}

// Reads one element by its column-major index. The caller must have refused complex and sparse
// input first, since a sparse matrix stores only its nonzero elements and a linear index would
// pick the wrong one.
double element(const mxArray* value, std::size_t index) {
  if (mxIsDouble(value)) return mxGetPr(value)[index];
  // Other numeric classes are read as their values.
  switch (mxGetClassID(value)) {
    case mxSINGLE_CLASS:
      return static_cast<const float*>(mxGetData(value))[index];
    case mxINT8_CLASS:
      return static_cast<const std::int8_t*>(mxGetData(value))[index];
    case mxUINT8_CLASS:
      return static_cast<const std::uint8_t*>(mxGetData(value))[index];
    case mxINT16_CLASS:
      return static_cast<const std::int16_t*>(mxGetData(value))[index];
    case mxUINT16_CLASS:
      return static_cast<const std::uint16_t*>(mxGetData(value))[index];
    case mxINT32_CLASS:
      return static_cast<const std::int32_t*>(mxGetData(value))[index];
    case mxUINT32_CLASS:
      return static_cast<const std::uint32_t*>(mxGetData(value))[index];
    case mxINT64_CLASS:
      // A double holds integers exactly only up to 2^53, so larger 64-bit values are rounded.
      return static_cast<double>(static_cast<const std::int64_t*>(mxGetData(value))[index]);
    case mxUINT64_CLASS:
      return static_cast<double>(static_cast<const std::uint64_t*>(mxGetData(value))[index]);
    default:
      return 0.0;
  }
}

// Declared ahead because structs and cells recurse: struct_element calls json_of for its members,
// and json_of calls struct_element.
Json json_of(const mxArray* value, std::string_view name);

// A numeric matrix: a number, a list, or a list of rows.
Json numbers(const mxArray* value, std::string_view name) {
  if (mxIsComplex(value) || mxIsSparse(value) || mxGetNumberOfDimensions(value) > 2) {
    throw BadArgument(std::string(name) + " must hold real numbers in a full matrix");
  }
  const std::size_t rows = mxGetM(value);
  const std::size_t columns = mxGetN(value);
  // Row i, column j of a matrix with 2 rows is element 2 * j + i, so (1, 2) reads element 5.
  const auto at = [&](std::size_t i, std::size_t j) { return Json(element(value, j * rows + i)); };
  if (is_track(name)) {
    Json list = Json::array();
    // The test on columns makes a 3 x 0 track an empty list instead of three empty rows.
    for (std::size_t i = 0; i < rows && columns > 0; ++i) {
      Json row = Json::array();
      for (std::size_t j = 0; j < columns; ++j) row.push_back(at(i, j));
      list.push_back(std::move(row));
    }
    return list;
  }
  if (rows == 1 && columns == 1) return at(0, 0);
  Json list = Json::array();
  // Row and column vectors both become a flat list, and so does an empty matrix with at most one
  // row or column, which gives an empty list.
  if (rows <= 1 || columns <= 1) {
    for (std::size_t k = 0; k < rows * columns; ++k) list.push_back(Json(element(value, k)));
    return list;
  }
  for (std::size_t i = 0; i < rows; ++i) {
    Json row = Json::array();
    for (std::size_t j = 0; j < columns; ++j) row.push_back(at(i, j));
    list.push_back(std::move(row));
  }
  return list;
}

Json struct_element(const mxArray* value, mwIndex index) {
  Json object = Json::object();
  for (int k = 0; k < mxGetNumberOfFields(value); ++k) {
    const char* field = mxGetFieldNameByNumber(value, k);
    const mxArray* member = mxGetFieldByNumber(value, index, k);
    // The field name is passed down so that the track and area_functions rules apply to the
    // member. A field that was never set reads as null and becomes an empty list, as an empty
    // matrix does.
    object[field] = member == nullptr ? Json::array() : json_of(member, field);
  }
  return object;
}

Json json_of(const mxArray* value, std::string_view name) {
  if (mxIsChar(value)) {
    char* characters = mxArrayToString(value);
    const std::string text = characters == nullptr ? std::string() : characters;
    mxFree(characters);
    return text;
  }
  if (mxIsLogical(value) && mxGetNumberOfElements(value) == 1) {
    return static_cast<bool>(mxGetLogicals(value)[0]);
  }
  if (mxIsStruct(value)) {
    const std::size_t count = mxGetNumberOfElements(value);
    // One struct is an object; a struct array (area_functions) a list.
    if (count == 1 && name != "area_functions") return struct_element(value, 0);
    // An area_functions of a single breakpoint also comes here and gives a list of one, since the
    // host does not tell a struct from a 1 x 1 struct array.
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
      list.push_back(struct_element(value, static_cast<mwIndex>(i)));
    }
    return list;
  }
  if (mxIsCell(value)) {
    Json list = Json::array();
    for (std::size_t i = 0; i < mxGetNumberOfElements(value); ++i) {
      const mxArray* member = mxGetCell(value, static_cast<mwIndex>(i));
      // Cell members inherit the name of the cell, so errors still name the field that holds them.
      list.push_back(member == nullptr ? Json::array() : json_of(member, name));
    }
    return list;
  }
  if (mxIsNumeric(value) || mxIsLogical(value)) {
    // A single logical was already returned as true or false above; only logical arrays and empty
    // logicals get here.
    if (mxIsLogical(value)) {
      throw BadArgument(std::string(name) + " must hold numbers, not logical values");
    }
    return numbers(value, name);
  }
  throw BadArgument(std::string(name) +
                    " must be a number, a matrix, text, a struct or a cell array");
}

}  // namespace

// Both optional fields are decided before the struct is created, because its field list is fixed
// from `fields` and the later assignments need the field to exist. The same two flags guard both
// steps and must stay in agreement.
mxArray* score_struct(const utterance::Score& score) {
  const bool nasal = !score.velum.empty();
  std::vector<const char*> fields{"description", "nss", "dx", "TAg0", "TAgP", "TF0"};
  if (nasal) fields.push_back("velum");
  const bool cubic = score.turbulence == synthesis::Turbulence::cubic;
  if (!cubic) fields.push_back("turbulence");
  fields.push_back("area_functions");
  mxArray* result = mxCreateStructMatrix(1, 1, static_cast<int>(fields.size()), fields.data());
  mxSetField(result, 0, "description", mxCreateString(score.description.c_str()));
  mxSetField(result, 0, "nss", mxCreateDoubleScalar(score.nss));
  mxSetField(result, 0, "dx", mxCreateDoubleScalar(score.dx));
  mxSetField(result, 0, "TAg0", track_rows(score.TAg0));
  mxSetField(result, 0, "TAgP", track_rows(score.TAgP));
  mxSetField(result, 0, "TF0", track_rows(score.TF0));
  // As in a score file: no velum while the port stays closed.
  if (nasal) mxSetField(result, 0, "velum", track_rows(score.velum));
  // As in a score file: no turbulence field for the law of tollvex.
  if (!cubic) {
    // The enumerator's value is the index into the name table, so the two must keep the same
    // order.
    const std::string_view name =
        utterance::turbulence_names[static_cast<std::size_t>(score.turbulence)];
    mxSetField(result, 0, "turbulence", mxCreateString(std::string(name).c_str()));
  }
  mxSetField(result, 0, "area_functions", area_functions(score.area_functions));
  return result;
}

// Starts the walk with "score" as the name used in errors about the outermost value. The JSON
// library writes NaN and infinities as null, and throws for text that is not valid UTF-8.
std::string score_text(const mxArray* score) {
  // Doubles are written so that they read back to the same value.
  return json_of(score, "score").dump();
}

}  // namespace tractus::mex
