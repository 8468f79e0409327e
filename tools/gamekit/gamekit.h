#pragma once
// gamekit writes the game's file formats from their tables, independently
// of the readers in the runtime, so a reader bug cannot hide behind a
// writer that shares its layout code. Each format has its own header in
// this folder; this one only names the namespace.
namespace gamekit {}
