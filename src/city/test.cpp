/*
 * A press flips the flag and the objects get the new value in the same frame; empty references are
 * skipped.
 */
#include "city/test.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"

void test::Update() {
    if (world().input().keyPressed("space")) enabled = !enabled;
    for (auto& object : objects)
        if (object) object->setActive(enabled);
}

void test::bind(sc::TypeBinder<test>& b) { b.field("objects", &test::objects); }
