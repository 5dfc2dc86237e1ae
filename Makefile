# Front door. `make run` builds and starts the editor; `make test` builds and runs every test;
# `make bench` prints the benchmark figures.
BUILD ?= build
CMAKE_FLAGS ?= -G Ninja -DSCRIVLET_WERROR=ON

.PHONY: deps build run test bench clean

deps:
	bash scripts/install-deps.sh

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD)

run: build
	./$(BUILD)/scrivlet

test: build
	bash scripts/run-tests.sh $(BUILD)

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)
