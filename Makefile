# Entry points. `make test` and `make run` do all the set-up a fresh Debian 12 machine needs.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: all deps configure build test run bench asan clean

all: build

deps:
	@scripts/setup-deps

configure: deps
	@cmake --preset debug >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/run-tests

run: build
	@scripts/run-dev

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build build-release -j $(JOBS)
	@scripts/run-bench build-release/bench

asan: deps
	@cmake --preset asan-ubsan >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@QZ_BUILD_DIR=$(CURDIR)/build-asan scripts/run-tests

clean:
	rm -rf build build-asan build-release
