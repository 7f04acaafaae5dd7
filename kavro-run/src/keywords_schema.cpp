/*
 * Holds the JSON schema that describes the model's answer and offers it both as text and as a
 * parsed value. In each object of the schema, all properties are also listed as required and no
 * others are allowed, so a new field has to be added in both places. A field with nothing to say
 * is therefore sent as an empty string, as the descriptions of "emphasis", "camera" and "sound"
 * say, not left out. Field names must agree with the prompt that explains them and with the code
 * that reads the answer.
 */
#include <kavro_core/json.h>
#include <kavro_run/keywords.h>

#include <boost/json.hpp>

#include <string_view>

namespace kavro_run::keywords {

namespace {

// The answer format, one space of indent per level.
constexpr std::string_view KEYWORD_SCHEMA = R"KP({
 "type": "object",
 "properties": {
  "topic": {
   "type": "object",
   "description": "What the whole video is about, and three filmable stock searches on it.",
   "properties": {
    "subject": {
     "type": "string",
     "description": "2 to 6 words."
    },
    "searches": {
     "type": "array",
     "description": "Three filmable stock searches on the topic, each 2 to 5 words.",
     "items": {
      "type": "string"
     }
    }
   },
   "required": [
    "subject",
    "searches"
   ],
   "additionalProperties": false
  },
  "items": {
   "type": "array",
   "items": {
    "type": "object",
    "properties": {
     "phraseIndex": {
      "type": "integer"
     },
     "keyword": {
      "type": "string"
     },
     "query": {
      "type": "string"
     },
     "fallbackQuery": {
      "type": "string"
     },
     "means": {
      "type": "string",
      "description": "What the line says within the topic, at most 8 words."
     },
     "beat": {
      "type": "string",
      "description": "What the line does in the video (feature 95).",
      "enum": [
       "fact",
       "number",
       "place",
       "person",
       "question",
       "emotion",
       "reveal",
       "list",
       "quote",
       "calm",
       "cta"
      ]
     },
     "energy": {
      "type": "integer",
      "description": "How hard the line hits, 1 (quiet) to 5 (the most dramatic)."
     },
     "emphasis": {
      "type": "string",
      "description": "1 to 3 words copied exactly from the line that it leans on, or \"\"."
     },
     "section": {
      "type": "boolean",
      "description": "True when a new part of the video starts with this line."
     },
     "parts": {
      "type": "array",
      "items": {
       "type": "object",
       "properties": {
        "words": {
         "type": "string"
        },
        "kind": {
         "type": "string",
         "description": "topic: words about the video or the viewer, a figure of speech, a rhetorical question or the framing of a quote; idea: a claim or a feeling.",
         "enum": [
          "thing",
          "name",
          "number",
          "action",
          "place",
          "idea",
          "topic"
         ]
        },
        "queries": {
         "type": "array",
         "description": "Three filmable stock searches, exact to broad: a subject plus an action or a setting; never concept, abstract, symbol, background or light-effect words.",
         "items": {
          "type": "string"
         }
        },
        "show": {
         "type": "string",
         "description": "The real shot to show, at most 12 words."
        },
        "avoid": {
         "type": "string"
        },
        "prefer": {
         "type": "string"
        },
        "big": {
         "type": "string"
        },
        "label": {
         "type": "string"
        },
        "look": {
         "type": "string",
         "description": "real: a camera can photograph or film it today; imagined: nobody could (it gets a picture made for it); unseen: no camera films it directly (inside the body, a cell, an artery, a planet up close, deep space): a 3D animation or a probe's footage shows it.",
         "enum": [
          "real",
          "imagined",
          "unseen"
         ]
        },
        "camera": {
         "type": "string",
         "description": "Imagined parts: the camera that would have caught it; \"\" for a real part."
        },
        "sound": {
         "type": "string",
         "description": "A sound effect at these words, 1 to 3 English words, or \"\"."
        }
       },
       "required": [
        "words",
        "kind",
        "queries",
        "show",
        "avoid",
        "prefer",
        "big",
        "label",
        "look",
        "camera",
        "sound"
       ],
       "additionalProperties": false
      }
     }
    },
    "required": [
     "phraseIndex",
     "keyword",
     "query",
     "fallbackQuery",
     "means",
     "beat",
     "energy",
     "emphasis",
     "section",
     "parts"
    ],
    "additionalProperties": false
   }
  }
 },
 "required": [
  "topic",
  "items"
 ],
 "additionalProperties": false
}
)KP";

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run and the caller has
// nothing to free. The text comes with its line breaks and indentation, including a final newline,
// so a change of layout alters what this returns while the parsed form stays equal.
std::string_view keyword_schema_text() { return KEYWORD_SCHEMA; }

// Parses the text anew on every call and hands the caller a value of its own, which it may change
// without affecting later calls. A caller that needs the schema often can keep the result. Some
// limits, such as 1 to 5 for "energy", stand only in the descriptions, so an answer can fit this
// schema and still be out of range.
boost::json::value keyword_schema() {
    // An edit that breaks the JSON syntax would raise no error here: the function would return a
    // JSON null in place of the schema.
    auto v = kavro_core::json::parse(KEYWORD_SCHEMA);
    // The text is the program's own and always parses.
    return v ? std::move(*v) : boost::json::value{};
}

}  // namespace kavro_run::keywords
