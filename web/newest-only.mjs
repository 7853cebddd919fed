// Work done for the newest state only: asked while it is going, it goes once
// more when it is done, however often it was asked meanwhile; `done` is told
// each time it stops.
export function newestOnly(work, done) {
  let going = false;
  let wanted = false;
  const request = async () => {
    wanted = true;
    if (going) return;
    going = true;
    try {
      while (wanted) {
        wanted = false;
        await work();
      }
    } finally {
      going = false;
      done();
    }
  };
  request.going = () => going;
  return request;
}
