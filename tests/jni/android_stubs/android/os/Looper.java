package android.os;

import com.zeltostudio.test.platform.StubPlatform;

import java.util.concurrent.LinkedBlockingQueue;

// Stand-in: the main looper is one daemon thread, "main", running posted work in order.
public final class Looper {
    private static Looper main;
    private static final ThreadLocal<Looper> current = new ThreadLocal<>();

    private final LinkedBlockingQueue<Runnable> queue = new LinkedBlockingQueue<>();
    private final Thread thread;

    private Looper(String name) {
        thread = new Thread(new Runnable() {
            @Override
            public void run() {
                current.set(Looper.this);
                for (;;) {
                    Runnable r;
                    try {
                        r = queue.take();
                    } catch (InterruptedException e) {
                        return;
                    }
                    try {
                        r.run();
                    } catch (Throwable t) {
                        StubPlatform.fault("uncaught on the main thread (the app would end): " + t);
                    }
                }
            }
        }, name);
        thread.setDaemon(true);
        thread.start();
    }

    public static synchronized Looper getMainLooper() {
        if (main == null) main = new Looper("main");
        return main;
    }

    public static Looper myLooper() { return current.get(); }

    public Thread getThread() { return thread; }

    void enqueue(Runnable r) { queue.add(r); }
}
