#pragma once

#include <rapidjson/fwd.h>

#include <string>

class bezierPathSplineInterpolator;
class fixedValueInterpolator;
class interpolatorManager;

// The saved form of curves: only key curves and stepped curves are saved, each as an object
// of "times", "values" and "type". Nothing else of a curve is kept; the sampled table is
// rebuilt on reading.
namespace meshBoneUtil {

// Adds the curve under name to parent, replacing a member of that name. Returns true.
bool writeDataBezierInterpolator(rapidjson::Document& document, rapidjson::Value& parent,
                                 const std::string& name, const bezierPathSplineInterpolator& curve);
// Fills the curve from a saved object. Points that cannot make a key curve (the two arrays of
// different lengths, none at all, or a count that is neither 1 nor 3k + 1) are refused with
// a message and the curve keeps what it held. document is the document being read.
void readDataBezierInterpolator(const rapidjson::Value& document, const rapidjson::Value& node,
                                bezierPathSplineInterpolator& curve);

bool writeDataFixedInterpolator(rapidjson::Document& document, rapidjson::Value& parent,
                                const std::string& name, const fixedValueInterpolator& curve);
// Arrays of different lengths are refused with a message and leave the curve empty.
void readDataFixedInterpolator(const rapidjson::Value& document, const rapidjson::Value& node,
                               fixedValueInterpolator& curve);

// A motor's curves as its "interpolators" object: one member per saved curve, in the order
// the set holds them; curves of other kinds are left out.
void writeDataInterpolators(rapidjson::Document& document, rapidjson::Value& parent,
                            const interpolatorManager& curves);
// Reads the "interpolators" object of node, when there is one, into the set: each member of a
// saved kind replaces the curve of its name; members of any other "type" are skipped.
void readDataInterpolators(const rapidjson::Value& document, const rapidjson::Value& node,
                           interpolatorManager& curves);

} // namespace meshBoneUtil
