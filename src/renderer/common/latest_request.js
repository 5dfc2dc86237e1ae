// Generation tags for requests that can overlap: each new request takes the next tag, and an
// answer counts only while its tag is still the latest one.
export class LatestRequest {
  constructor() {
    this.current = 0;
  }

  next() {
    this.current += 1;
    return this.current;
  }

  isLatest(tag) {
    return tag === this.current;
  }
}
